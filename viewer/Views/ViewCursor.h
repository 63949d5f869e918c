#pragma once
// The pointer shapes over the views; the renderer picks the images. The values are fixed.
enum ViewCursor {
    DefaultCursor = 0,
    PanCursor = 1,
    ZoomCursor = 2,
    RotateCursor = 3,
    MeasureDistanceCursor = 4,
    PointMarkerCursor = 5,
    GunpointCursor = 6,
    GunpointCursorRed = 7,
    BlankCursor = 8,
};
