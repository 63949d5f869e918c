#include "Common/CrossSectionSettings.h"

#include <QSettings>

namespace {
const QString kGroup = QStringLiteral("CrossSectionSettings");
}

void CrossSectionSettings::writeToSettings(QSettings& qs)
{
    qs.beginGroup(kGroup);
    qs.setValue(QStringLiteral("FromView_id"), FromView_id);
    qs.setValue(QStringLiteral("ToView_id"), ToView_id);
    qs.setValue(QStringLiteral("selectionMode"), int(selectionMode));
    qs.setValue(QStringLiteral("useLength"), useLength);
    qs.setValue(QStringLiteral("length"), length);
    qs.setValue(QStringLiteral("useWidth"), useWidth);
    qs.setValue(QStringLiteral("width"), width);
    qs.setValue(QStringLiteral("useAngle"), useAngle);
    qs.setValue(QStringLiteral("angle"), angle);
    qs.setValue(QStringLiteral("fbStep"), fbStep);
    qs.setValue(QStringLiteral("lrStep"), lrStep);
    qs.setValue(QStringLiteral("useFastRatio"), useFastRatio);
    qs.setValue(QStringLiteral("fastRatio"), fastRatio);
    qs.setValue(QStringLiteral("isBrokenSectionOn"), isBrokenSectionOn);
    qs.setValue(QStringLiteral("isCrossSectionDefined"), isCrossSectionDefined);
    qs.endGroup();
}

void CrossSectionSettings::readFromSettings(QSettings& qs)
{
    qs.beginGroup(kGroup);
    FromView_id = qs.value(QStringLiteral("FromView_id")).toInt();
    ToView_id = qs.value(QStringLiteral("ToView_id")).toInt();
    selectionMode = qs.value(QStringLiteral("selectionMode")).toInt() == int(csmCenterEnd)
        ? csmCenterEnd
        : csmStartEnd;
    useLength = qs.value(QStringLiteral("useLength")).toBool();
    length = qs.value(QStringLiteral("length")).toDouble();
    useWidth = qs.value(QStringLiteral("useWidth")).toBool();
    width = qs.value(QStringLiteral("width")).toDouble();
    useAngle = qs.value(QStringLiteral("useAngle")).toBool();
    angle = qs.value(QStringLiteral("angle")).toDouble();
    fbStep = qs.value(QStringLiteral("fbStep")).toDouble();
    lrStep = qs.value(QStringLiteral("lrStep")).toDouble();
    useFastRatio = qs.value(QStringLiteral("useFastRatio")).toBool();
    fastRatio = qs.value(QStringLiteral("fastRatio")).toDouble();
    isBrokenSectionOn = qs.value(QStringLiteral("isBrokenSectionOn")).toBool();
    isCrossSectionDefined = qs.value(QStringLiteral("isCrossSectionDefined")).toBool();
    qs.endGroup();
}
