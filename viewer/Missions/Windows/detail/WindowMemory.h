#pragma once
// What the photo and video windows share: their place and size in the user's settings
// under a group of their own ("X", "Y", "W", "H"; absent keys read as 0, a geometry of four
// zeros is never written), and the windows of a list still there. GUI thread only.
#include "Common/StartupFile.h"

#include <QPointer>
#include <QRect>
#include <QSettings>
#include <QString>

#include <vector>

namespace windowmemory {

inline QRect read(const QString& group)
{
    QSettings settings = StartupFile::userSettings();
    settings.beginGroup(group);
    return QRect(settings.value(QStringLiteral("X"), 0).toInt(), settings.value(QStringLiteral("Y"), 0).toInt(),
                 settings.value(QStringLiteral("W"), 0).toInt(), settings.value(QStringLiteral("H"), 0).toInt());
}

inline void write(const QString& group, const QRect& g)
{
    if (g.x() == 0 && g.y() == 0 && g.width() == 0 && g.height() == 0)
        return;
    StartupFile::writeUserSettings([&](QSettings& settings) {
        settings.beginGroup(group);
        settings.setValue(QStringLiteral("X"), g.x());
        settings.setValue(QStringLiteral("Y"), g.y());
        settings.setValue(QStringLiteral("W"), g.width());
        settings.setValue(QStringLiteral("H"), g.height());
        settings.endGroup();
    });
}

template <class T>
std::vector<T*> alive(const std::vector<QPointer<T>>& windows)
{
    std::vector<T*> result;
    for (const QPointer<T>& w : windows)
        if (w)
            result.push_back(w);
    return result;
}

} // namespace windowmemory
