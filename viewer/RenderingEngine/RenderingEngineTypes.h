#pragma once
// The small enumerations and constants of the drawing interface. Plain values, any thread.

// Where the next draws go: the back-buffer texture that portions accumulate in, or the
// frame on screen.
enum RenderTarget { BACK_BUFFER_TEXTURE, SCREEN };

// The eye being drawn; BOTH outside stereo.
enum StereoTarget { LEFT, RIGHT, BOTH };

// Which winding is culled by enableFaceCulling: CLOCKWISE drops faces wound clockwise on
// screen.
enum FaceSide { CLOCKWISE, COUNTER_CLOCKWISE };

enum PolygonMode { PM_LINE, PM_FILL };

// Edge of the square back-buffer texture (and its depth buffer) in pixels, where the card
// allows it; an engine reports what it really made through getMaxRenderingBufferSize().
inline constexpr int BACK_BUFFER_SIZE = 4096;

// Generic vertex attribute that carries (class, intensity, attribute index) per point; the
// point-cloud shader's "classInt".
inline constexpr int CLASS_INT_ATTRIB_INDEX = 7;
