#pragma once
// What a camera asks of its view to turn a pixel into a scene point: the depth of what is
// drawn there. The view implements it from its depth map. GUI thread only.
class DepthPicker {
public:
    virtual ~DepthPicker() = default;
    // The depth (distance in front of the eye along the viewing direction) at a position
    // given as fractions of the viewport's width and height, 0 at the left and bottom edges.
    virtual double depthAt(double fx, double fy) = 0;

protected:
    DepthPicker() = default;
    DepthPicker(const DepthPicker&) = default;
    DepthPicker& operator=(const DepthPicker&) = default;
};
