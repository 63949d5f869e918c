#include "Common/CrossSectionSettings.h"

#include "Common/SettingsTable.h"

namespace {

using C = CrossSectionSettings;

// Keys are the field names. No row has a default: the declarations give them, and a
// missing key reads as 0 or false.
const SettingsTable<C>& settingsTable()
{
    static const SettingsTable<C> table("CrossSectionSettings", {
        SettingsField("FromView_id", &C::FromView_id),
        SettingsField("ToView_id", &C::ToView_id),
        SettingsField("selectionMode", &C::selectionMode)
            .validIf([](const CrossSectionSelectionMode& m) {
                return m == csmStartEnd || m == csmCenterEnd;
            }),
        SettingsField("useLength", &C::useLength),
        SettingsField("length", &C::length),
        SettingsField("useWidth", &C::useWidth),
        SettingsField("width", &C::width),
        SettingsField("useAngle", &C::useAngle),
        SettingsField("angle", &C::angle),
        SettingsField("fbStep", &C::fbStep),
        SettingsField("lrStep", &C::lrStep),
        SettingsField("useFastRatio", &C::useFastRatio),
        SettingsField("fastRatio", &C::fastRatio),
        SettingsField("isBrokenSectionOn", &C::isBrokenSectionOn),
        SettingsField("isCrossSectionDefined", &C::isCrossSectionDefined),
    });
    return table;
}

} // namespace

void CrossSectionSettings::writeToSettings(QSettings& qs)
{
    settingsTable().write(*this, qs);
}

void CrossSectionSettings::readFromSettings(QSettings& qs)
{
    settingsTable().read(*this, qs);
}
