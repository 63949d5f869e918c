#include "Common/SettingsTable.h"

#include <QSettings>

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

} // namespace SettingsIO
