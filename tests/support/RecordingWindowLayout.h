#pragma once
// Stands in for the main window's layout: hands out fixed geometry and state bytes and
// records what is restored. GUI thread only.
#include "Settings/IWindowLayout.h"

class RecordingWindowLayout : public IWindowLayout {
public:
    QByteArray windowGeometry() const override { return geometry; }
    QByteArray windowState() const override { return state; }
    void restoreWindowGeometry(const QByteArray& g) override { restoredGeometry = g; }
    void restoreWindowState(const QByteArray& s) override { restoredState = s; }

    QByteArray geometry = "geo-bytes";
    QByteArray state = "state-bytes";
    QByteArray restoredGeometry, restoredState;
};
