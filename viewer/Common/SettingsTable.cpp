#include "Common/SettingsTable.h"

#include <QSettings>

#include <algorithm>

namespace SettingsIO {

bool contains(const QSettings& qs, const QString& key)
{
    return qs.contains(key);
}

QVariant value(const QSettings& qs, const QString& key)
{
    return qs.value(key);
}

void setValue(QSettings& qs, const QString& key, const QVariant& value)
{
    qs.setValue(key, value);
}

void beginGroup(QSettings& qs, const QString& group)
{
    qs.beginGroup(group);
}

void endGroup(QSettings& qs)
{
    qs.endGroup();
}

int beginReadArray(QSettings& qs, const QString& prefix)
{
    const int claimed = qs.beginReadArray(prefix);
    if (claimed <= 0)
        return 0;
    int present = 0;
    for (const QString& group : qs.childGroups()) {
        bool number = false;
        const int index = group.toInt(&number);
        if (number && index > present)
            present = index;
    }
    return std::min(claimed, present);
}

} // namespace SettingsIO
