#pragma once
// The mission photos at a picked point: the photos taken nearest to it (horizontally; ties
// within a millimetre kept, in camera and image order), where the car stood for each, and
// the photos taken within half a second of them. Pure lookup, GUI thread.
#include "Missions/Mission.h"

#include <vector>

struct CameraInfoImageIndex {
    unsigned CameraInfoIndex = 0;
    unsigned CameraImageIndex = 0;
    bool operator==(const CameraInfoImageIndex& o) const
    {
        return CameraInfoIndex == o.CameraInfoIndex && CameraImageIndex == o.CameraImageIndex;
    }
};

struct PhotosAtPoint {
    std::vector<CameraInfoImageIndex> nearest;   // the nearest set
    std::vector<CameraInfoImageIndex> shown;     // the nearest set, then the companions
    double nearestTime = 0;                       // of the first of the nearest set
    // Where the car stood for the last image of the nearest set, and the point behind it
    // (global coordinates): the image and the camera's one before; for a camera's first
    // image the next one and the image; for a lone image the image twice.
    CVector3d carPosition;
    CVector3d carBehind;
    bool found() const { return !nearest.empty(); }
};

PhotosAtPoint photosAtPoint(const Mission& mission, double px, double py);

// Where the listed image is found: for each of its camera's directories in order, the
// directory (start directory + entry, "/" separators, trailing "/") that holds the photo as
// PhotoFiles finds it (the name, or completed by a photo suffix in any case); each directory
// that holds it gives one (directory, file name) pair.
struct FoundPhoto {
    QString directory;
    QString fileName;
    CameraInfoImageIndex image;
};
std::vector<FoundPhoto> locatePhoto(const Mission& mission, const CameraInfoImageIndex& image);
