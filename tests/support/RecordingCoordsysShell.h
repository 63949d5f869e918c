#pragma once
// Stands in for the viewer's window and renderer as the coordinate-system service sees
// them: says whether they exist, and records the title rebuilds and the clearing of what
// depends on the origin, in order.
#include "Tools/ICoordsysShell.h"

#include <QStringList>

class RecordingCoordsysShell : public ICoordsysShell {
public:
    bool hasMainWindow() const override { return mainWindow; }
    void setTitle(const QString& text) override;
    bool hasRenderer() const override { return renderer; }
    void removeAllClippingBox() override;
    void resetDocument(int viewId) override;
    void clearDocument() override;

    bool mainWindow = true;
    bool renderer = true;
    QStringList calls;
};
