#pragma once
// What the preview pane of the open dialog shows for a path: an HTML text (empty for none).
// GUI thread only.
#include <QString>

class IFilePreview {
public:
    virtual ~IFilePreview() = default;
    virtual QString print(const QString& path) = 0;
};
