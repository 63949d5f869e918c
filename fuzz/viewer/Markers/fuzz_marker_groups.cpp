// The user's marker groups file (groups.dat) on any bytes, read as the viewer reads it at
// start-up: every group read has a name that fits its line, and writing the groups back and
// reading them again gives the same names.
#include "Markers/MarkerGroupsProperties.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"
#include "support/SilentNotifier.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString home = QString::fromStdString(vxfuzz::scratchPath("home"));
    const QString folder = home + "/Layouts/MarkerGroups";
    QDir().mkpath(folder);
    {
        QFile f(folder + "/groups.dat");
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    vxfuzz::SilentNotifier notifier;
    QStringList names;
    {
        MarkerGroupsProperties groups(home, notifier);
        names = groups.getMarkerGroupsNames();
        for (const QString& name : names)
            if (name.contains('|') || name.contains('\n') || name.contains('\r'))
                std::abort();
        // A change rewrites the file from what was read.
        groups.addMarkerGroup(QStringLiteral("fuzz check"));
    }
    MarkerGroupsProperties again(home, notifier);
    for (const QString& name : names)
        if (!again.getMarkerGroupExists(name))
            std::abort();
    return 0;
}
