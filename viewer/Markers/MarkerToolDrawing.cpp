/*
 * Draws the marker tools' previews straight through the engine: the shared pin buffer moved to a
 * point, or a label at the pixel the view's camera projects a point to.
 */
#include "Markers/MarkerToolDrawing.h"

#include "Cameras/Camera.h"
#include "FunctionStack/IToolView.h"
#include "Markers/MarkerVectorProvider.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/TextToPrint.h"
#include "VelkorGeometry/CMatrix3d.h"

void drawPin(RenderingEngine& engine, const MarkerAppearance& pin, const CVector3d& at)
{
    if (!pin.vertexBuffer)
        return;
    CMatrix3d translation;
    translation.SetTranslation(at);
    // The pin is modelled around (0, 0, 0), so a local system moves it; without the matching exit,
    // later drawing would be shifted too.
    engine.enterLocalCoordinateSystem(translation.m_Matrix);
    engine.drawTriangles(pin.vertexBuffer, pin.triangleCount);
    engine.exitLocalCoordinateSystem();
}

void printBeside(RenderingEngine& engine, const IToolView& view, const CVector3d& at, const QString& text,
                 const QColor& color)
{
    int x = 0, y = 0;
    view.getCamera().project(at, view.getViewportWidth(), view.getViewportHeight(), x, y);
    TextToPrint label(x + 20, y + 20, text);
    if (color.isValid())
        label.setColor(color);
    engine.print(label);
}
