/*
 * Answers a picked point with positions in the mission's camera and image lists, and turns such a
 * position into files on disk. One pass over the images collects the nearest set, and a second,
 * run for each member of that set, adds the photos taken close to it in time. The results are
 * plain indices, so they hold only while the mission's lists stay as they were.
 */
#include "Missions/NearestPhotos.h"

#include "Missions/PhotoFiles.h"

#include <algorithm>
#include <cmath>

namespace {

const CameraImage& imageAt(const Mission& m, const CameraInfoImageIndex& i)
{
    return m.cameraInfo[i.CameraInfoIndex].images[i.CameraImageIndex];
}

CVector3d position(const CameraImage& image)
{
    return CVector3d(image.Xyz.getX(), image.Xyz.getY(), image.Xyz.getZ());
}

} // namespace

PhotosAtPoint photosAtPoint(const Mission& mission, double px, double py)
{
    PhotosAtPoint result;
    double minimum = 0;
    for (unsigned c = 0; c < mission.cameraInfo.size(); ++c) {
        const auto& images = mission.cameraInfo[c].images;
        for (unsigned i = 0; i < images.size(); ++i) {
            const double d = std::hypot(images[i].Xyz.getX() - px, images[i].Xyz.getY() - py);
            if (result.nearest.empty() || d < minimum) {
                minimum = d;
                result.nearestTime = images[i].Time;
                result.nearest.assign(1, {c, i});
            } else if (std::fabs(d - minimum) < 0.001) {
                // A tie joins without moving the minimum, so ties cannot creep outwards: after
                // 5.0000, a distance of 5.0006 joins but 5.0012 does not.
                result.nearest.push_back({c, i});
            }
        }
    }
    result.shown = result.nearest;
    for (const CameraInfoImageIndex& n : result.nearest) {
        const auto& images = mission.cameraInfo[n.CameraInfoIndex].images;
        const CameraImage& image = images[n.CameraImageIndex];
        if (n.CameraImageIndex > 0) {
            result.carPosition = position(image);
            result.carBehind = position(images[n.CameraImageIndex - 1]);
        } else if (images.size() > 1) {
            // Nothing precedes a camera's first image, so the car is put one image ahead; the step
            // from carBehind to carPosition still follows list order.
            result.carPosition = position(images[1]);
            result.carBehind = position(image);
        } else {
            result.carPosition = result.carBehind = position(image);
        }
        for (unsigned c = 0; c < mission.cameraInfo.size(); ++c) {
            const auto& others = mission.cameraInfo[c].images;
            for (unsigned i = 0; i < others.size(); ++i) {
                const CameraInfoImageIndex candidate{c, i};
                if (std::fabs(others[i].Time - image.Time) > 0.5)
                    continue;
                // The image itself is 0 s away and passes the time test, so the nearest set must
                // be left out here.
                if (std::find(result.nearest.begin(), result.nearest.end(), candidate) != result.nearest.end())
                    continue;
                result.shown.push_back(candidate);
            }
        }
    }
    return result;
}

std::vector<FoundPhoto> locatePhoto(const Mission& mission, const CameraInfoImageIndex& index)
{
    std::vector<FoundPhoto> found;
    const CameraInfo& camera = mission.cameraInfo[index.CameraInfoIndex];
    const QString f = imageAt(mission, index).ImageFile;
    for (const QString& entry : camera.Directories) {
        QString d = camera.getStartDir() + entry;
        d.replace(QLatin1Char('\\'), QLatin1Char('/'));
        // This gives the folder the form find() returns, so that cutting d.size() characters below
        // leaves just the name: "C:\m\cam1\" becomes "C:/m/cam1/", and "C:/m/cam1/IMG_1.JPG"
        // yields "IMG_1.JPG".
        d = PhotoFiles::singleSeparators(d + QLatin1Char('/'));
        const QString path = PhotoFiles::find(d + f);
        if (!path.isEmpty())
            found.push_back({d, path.mid(d.size()), index});
    }
    return found;
}
