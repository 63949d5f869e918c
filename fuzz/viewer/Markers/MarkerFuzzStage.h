#pragma once
// What the marker readers need around them in a fuzz target: GDAL with the drivers and file
// systems the viewer has (Common/GdalInput.h), groups in a scratch folder of their own, a
// coordinate service with UTM zone 33 N active (the EPSG tables are built beside the target),
// and a notifier that keeps nothing. One stage per process; each input reads into an empty
// list. A port ends the run when anything connects to it: "PORT" in an input stands for it, and
// it is every cloud file system's endpoint, so a marker file that made the reader connect
// anywhere is a finding.
#include "Common/GdalInput.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerListSink.h"
#include "Markers/MarkersList.h"
#include "Tools/CoordsysInfo.h"
#include "support/ConnectionTrap.h"
#include "support/FuzzInput.h"
#include "support/SilentNotifier.h"

#include <cstdint>
#include <string>

struct MarkerFuzzStage {
    MarkerFuzzStage()
    {
        GdalInput::registerDrivers();
        vxfuzz::ConnectionTrap::instance().aimCloudFileSystems();
        coords.setNotifier(&notifier);
        coords.Initialize();
        coords.SetActive(32633);
        coords.SetOrigin(500000, 5500000, 0);
        list.setSink(&sink);
        list.setQuestion([](const QString&, const QString&) { return true; });
    }
    // The scratch file `name` holding the input, "PORT" in it made the trap's port.
    static std::string write(const std::string& bytes, const std::string& name)
    {
        const std::string aimed = vxfuzz::ConnectionTrap::instance().aimed(bytes);
        return vxfuzz::writeInput(reinterpret_cast<const std::uint8_t*>(aimed.data()), aimed.size(), name);
    }
    // Reads the file into an emptied list; the status and the marker count.
    TevStatus load(const QString& path, unsigned& count)
    {
        list.DeleteAll();
        QString error;
        const TevStatus status = list.Load(path, error);
        count = list.getCount();
        return status;
    }

    vxfuzz::SilentNotifier notifier;
    CoordsysInfo coords;
    MarkerGroupsProperties groups{QString::fromStdString(vxfuzz::scratchPath("home")), notifier};
    MarkersList list{groups, coords, notifier};
    MarkerListSink sink{list, groups};
};
