#pragma once
// The colour cells of the palette and class tables: "r g b" in decimal on that colour as
// background. GUI thread only.
#include <QString>

class QTableWidgetItem;

namespace ColorCells {

// The first three numbers of a colour cell, each a whole number from 0 to 255 read as every
// field reads a number; false when it holds fewer or another.
bool read(const QString& text, int& r, int& g, int& b);
// A new cell showing the colour.
QTableWidgetItem* item(int r, int g, int b);

} // namespace ColorCells
