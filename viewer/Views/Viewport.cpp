/*
 * Defines the shared rectangle of zero width, which contains no pixel.
 */
#include "Views/Viewport.h"

const Viewport Viewport::invalidViewport(-1, -1, -1, -1, 0, 0);
