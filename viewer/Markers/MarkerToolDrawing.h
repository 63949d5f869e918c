#pragma once
// Drawing shared by the marker tools' previews: the pin at a point, and a text 20 pixels
// right of and above where a point falls in a view. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

#include <QColor>
#include <QString>

class IToolView;
class RenderingEngine;
struct MarkerAppearance;

void drawPin(RenderingEngine& engine, const MarkerAppearance& pin, const CVector3d& at);
// An invalid colour keeps the engine's default text colour.
void printBeside(RenderingEngine& engine, const IToolView& view, const CVector3d& at, const QString& text,
                 const QColor& color);
