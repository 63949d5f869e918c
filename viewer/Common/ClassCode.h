#pragma once
// A point's class: the 16-bit code a cache holds, 0 to 65535, carried as it stands from
// the reader that takes it to every writer. Unsigned by its type, so no reader turns a
// class above 32767 back by hand; a cube stores the same two bytes either way. The
// classification library's interface takes signed shorts: the viewer's one adapter
// (AutoClass/QuillantLibrary.h) hands these arrays over as they are.
#include <cstdint>

using ClassCode = std::uint16_t;
