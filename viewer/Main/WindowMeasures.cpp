/*
 * Links the two measuring tools with their result windows. A window action starts a tool on the
 * function stack, and the view window's output signals fill the matching dialog.
 */
#include "Main/WindowMeasures.h"

#include "FunctionStack/Dialogs/Area2dDialog.h"
#include "FunctionStack/Dialogs/Distance3dDialog.h"
#include "Views/Window/ViewWindow.h"

WindowMeasures::WindowMeasures(QWidget& window, ViewWindow& views)
    : m_views(views), m_distance(new Distance3dDialog(&window)), m_area(new Area2dDialog(&window))
{
    QObject::connect(&views, &ViewWindow::MeasureDistanceFunctionOutput, m_distance,
                     &Distance3dDialog::distance3dOutput);
    QObject::connect(&views, &ViewWindow::NewAreaFunctionOutput, m_area, &Area2dDialog::area2dOutput);
    FunctionStack* stack = &views.getFunctionStack();
    // Listens to rejected, which Escape and the title bar's close button also raise. An accepted
    // dialog does not stop the tool.
    for (QDialog* d : {static_cast<QDialog*>(m_distance), static_cast<QDialog*>(m_area)})
        QObject::connect(d, &QDialog::rejected, stack, &FunctionStack::startIdleFunction);
}

ToolDialogs WindowMeasures::toolDialogs() const
{
    ToolDialogs d;
    d.distance = m_distance;
    d.area = m_area;
    return d;
}

void WindowMeasures::distance3D() { m_views.getFunctionStack().startMeasureDistanceFunction(); }

void WindowMeasures::area2D() { m_views.getFunctionStack().startMeasureAreaFunction(); }
