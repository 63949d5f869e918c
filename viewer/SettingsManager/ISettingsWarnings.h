#pragma once
// How the settings-set manager shows a warning to the user: a modal box that returns when
// the user has closed it. The display-options dock hands one in (this library has no
// widgets); tests hand a recorder. GUI thread only.
#include <QString>

class ISettingsWarnings {
public:
    virtual ~ISettingsWarnings() = default;
    virtual void showWarning(const QString& text) = 0;
};
