/*
 * Copies a dialog's rectangle between the widget, four integer settings and m_last; reading and
 * writing share one test for a place that was never set.
 */
#include "FunctionStack/Dialogs/RememberedGeometry.h"

#include "Common/StartupFile.h"

#include <QSettings>
#include <QWidget>

namespace {

// All four must be zero: a dialog at 0, 0 that measures 300 by 200 counts as placed.
bool allZero(int x, int y, int w, int h) { return x == 0 && y == 0 && w == 0 && h == 0; }

} // namespace

void RememberedGeometry::restore(QWidget& dialog)
{
    QSettings settings = StartupFile::userSettings();
    const int x = settings.value(m_key + QStringLiteral("/X"), 0).toInt();
    const int y = settings.value(m_key + QStringLiteral("/Y"), 0).toInt();
    const int w = settings.value(m_key + QStringLiteral("/W"), 0).toInt();
    const int h = settings.value(m_key + QStringLiteral("/H"), 0).toInt();
    m_last = QRect(x, y, w, h);
    if (!allZero(x, y, w, h))
        dialog.setGeometry(x, y, w, h);
}

void RememberedGeometry::save(const QWidget& dialog)
{
    // geometry() leaves out the window frame, just as setGeometry does, so saving and restoring
    // does not make the dialog drift.
    const QRect g = dialog.geometry();
    if (allZero(g.x(), g.y(), g.width(), g.height()))
        return;
    // Set before the write, so last() is current even when the settings cannot be written.
    m_last = g;
    // A place not kept is said in the log by the writer: nothing more to do here.
    StartupFile::writeUserSettings([this, g](QSettings& settings) {
        settings.setValue(m_key + QStringLiteral("/X"), g.x());
        settings.setValue(m_key + QStringLiteral("/Y"), g.y());
        settings.setValue(m_key + QStringLiteral("/W"), g.width());
        settings.setValue(m_key + QStringLiteral("/H"), g.height());
    });
}
