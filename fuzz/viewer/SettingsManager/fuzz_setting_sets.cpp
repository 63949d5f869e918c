// The settings sets file (VexalViewer.ini) on any bytes: every kind lists its sets, and
// every set listed is selected, as the display-options dock does when the user picks it.
// Palette files the sets name are looked for in an empty folder.
#include "SettingsManager/InitSettingsManager.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"
#include "support/SilentNotifier.h"

#include <QDir>
#include <QList>
#include <QPair>

#include <filesystem>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string& path = vxfuzz::writeInput(data, size, "VexalViewer.ini");
    static const QString palettes = [] {
        const std::string dir = vxfuzz::scratchPath("palettes");
        std::filesystem::create_directories(dir);
        return QString::fromStdString(dir) + "/";
    }();
    vxfuzz::SilentNotifier notifier;
    cInitSettingsManager sets(QString::fromStdString(path), palettes, notifier);
    QList<QPair<QString, QStringList>> listed;
    QObject::connect(&sets, &cInitSettingsManager::publishComboBoxSettingsList,
                     [&](const QString& kind, const QStringList& names) { listed.append({kind, names}); });
    sets.getSettingsComboRequest();
    for (const auto& [kind, names] : std::as_const(listed))
        for (const QString& name : names)
            sets.getSettingsComboUpdate(kind, name);
    return 0;
}
