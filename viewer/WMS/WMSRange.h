#pragma once
// An area of a WMS map as four corners and their bounding box, in local coordinates
// (relative to the global origin) or in a source's EPSG system. The corners may form any
// quadrilateral, since a rectangle of one system is generally none in another; the box is
// recomputed whenever they change. Plain value, any thread with its own coordinate service.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CVector2d.h"

class CoordsysInfo;

struct WMSRangePoints {
    CVector2d lowerLeftCorner;
    CVector2d lowerRightCorner;
    CVector2d upperLeftCorner;
    CVector2d upperRightCorner;
};

class WMSRange {
public:
    WMSRange() = default;
    explicit WMSRange(const SDoubleRect& bbox) { generateFromBBox(bbox); }
    explicit WMSRange(const WMSRangePoints& corners) { generateFromRangePoints(corners); }

    void generateFromBBox(const SDoubleRect& bbox);
    void generateFromRangePoints(const WMSRangePoints& corners);
    const WMSRangePoints& getRangePoints() const { return points; }
    const SDoubleRect& getBBox() const { return bbox; }

    // From the source's system (external, absolute) into local coordinates: the axes are
    // swapped first when the system's axis order and reverseXY differ, then each corner is
    // converted and the global origin subtracted. A corner that cannot be converted keeps
    // its external value, from which the origin is still subtracted. The first form uses
    // the application state's coordinate service. GUI thread only.
    void convertFromEPSG(int epsgCode, bool reverseXY);
    void convertFromEPSG(int epsgCode, bool reverseXY, CoordsysInfo& cs);

    // From local coordinates into the source's system: the global origin is added, each
    // corner converted (one that cannot be keeps its local value), then the axes swapped
    // when the system's axis order and reverseXY differ. GUI thread only.
    void convertToEPSG(int epsgCode, bool reverseXY);
    void convertToEPSG(int epsgCode, bool reverseXY, CoordsysInfo& cs);

    // Whether a system's axes are exchanged relative to easting/northing for a source.
    static bool axesSwapped(int epsgCode, bool reverseXY, const CoordsysInfo& cs);

private:
    void calcBBoxFromPoints();
    void swapPointsXY();

    WMSRangePoints points;
    SDoubleRect bbox;
};
