#include "Common/SettingsTable.h"

#include "fileio/NumberText.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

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

namespace {

// The refusals a settings object collected live on it (a dynamic property), so that they
// leave with it.
constexpr const char* kRefusedNumbers = "vx_refusedNumbers";

} // namespace

void refuseNumber(QSettings& qs, const QString& key)
{
    const QString group = qs.group();
    const QString line = QStringLiteral("%1 = \u201c%2\u201d").arg(group.isEmpty() ? key : group + "/" + key,
                                                                  storedText(qs, key));
    QStringList refused = qs.property(kRefusedNumbers).toStringList();
    if (!refused.contains(line)) {
        refused << line;
        qs.setProperty(kRefusedNumbers, refused);
    }
}

int refusedNumberCount(const QSettings& qs)
{
    return int(qs.property(kRefusedNumbers).toStringList().size());
}

QString storedText(const QSettings& qs, const QString& key)
{
    const QVariant v = qs.value(key);
    return v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char(',')) : v.toString();
}

std::optional<double> realNumber(QSettings& qs, const QString& key, bool said)
{
    const QVariant v = qs.value(key);
    if (!v.isValid())
        return std::nullopt;
    std::optional<double> number;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        if (std::isfinite(v.toDouble()))
            number = v.toDouble();
        break;
    case QMetaType::QString:
    case QMetaType::QByteArray:
        number = NumberText::realNumber(v.toString().toStdString());
        break;
    default:
        break; // a list ("12,5" split at its comma) or any other kind is no number
    }
    if (!number && said)
        refuseNumber(qs, key);
    return number;
}

std::optional<qint64> wholeNumber(QSettings& qs, const QString& key, qint64 minimum, qint64 maximum, bool said)
{
    const QVariant v = qs.value(key);
    if (!v.isValid())
        return std::nullopt;
    std::optional<long long> number;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        number = NumberText::wholeNumber(v.toString().toStdString(), minimum, maximum);
        break;
    default:
        break;
    }
    if (!number && said)
        refuseNumber(qs, key);
    return number ? std::optional<qint64>(qint64(*number)) : std::nullopt;
}

QStringList takeRefusedNumbers(QSettings& qs)
{
    const QStringList refused = qs.property(kRefusedNumbers).toStringList();
    qs.setProperty(kRefusedNumbers, QVariant());
    return refused;
}

} // namespace SettingsIO
