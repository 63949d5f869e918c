#pragma once
// The cross-hair cursor: two lines through the whole view under the pointer, with a
// 10-pixel gap around it and a dot at its centre. The renderer moves it with the mouse and
// draws it over every view at the end of the frame. GUI thread only.
#include "Common/GeometryStructs.h"

class RenderingEngine;

class Haircross {
public:
    // Draws into the view whose viewport (window pixels, bounds included) is given; nothing
    // when disabled or when the pointer lies outside that viewport. Leaves the line width at
    // 1 and the point size at 2.
    void render(RenderingEngine& engine, const SIntRect& viewport) const;
    bool isEnabled() const { return enabled; }
    void enable() { enabled = true; }
    void disable() { enabled = false; }
    // Window pixels, origin bottom left; (-1, -1) hides the cross-hair.
    void updateCoords(int x, int y)
    {
        posX = x;
        posY = y;
    }

private:
    bool enabled = false;
    int posX = -1;
    int posY = -1;
};
