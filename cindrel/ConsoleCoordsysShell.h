#pragma once
// The coordinate-system service's window for a console program: its messages become lines
// on standard error (through Qt's message channel); there is no window, renderer or title.
#include "Tools/ICoordsysShell.h"

#include <QDebug>

class ConsoleCoordsysShell : public ICoordsysShell {
public:
    void showInformation(const QString& title, const QString& text) override
    {
        qWarning().noquote() << title + QLatin1String(" ") + text;
    }
    bool hasMainWindow() const override { return false; }
    void setTitle(const QString&) override {}
    bool hasRenderer() const override { return false; }
    void removeAllClippingBox() override {}
    void resetDocument(int) override {}
    void clearDocument() override {}
};
