#pragma once
// A point's class: the 16-bit code a cache holds, 0 to 65535, carried as it stands from
// the LAS codec that reads it to every writer, through the viewer and the classification
// library's interface alike. Unsigned by its type, so no reader turns a class above 32767
// back by hand; a cube stores the same two bytes either way. It lives in the lowest layer
// so that las/, classification/ and the viewer name one type.
#include <cstdint>

using ClassCode = std::uint16_t;
