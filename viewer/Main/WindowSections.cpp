/*
 * Connects the section and profile managers to the renderer and the view window, then forwards
 * requests to them. The constructor does all the wiring. After that, tool output travels from the
 * view window's signals to the docks, and the start methods launch each tool on the view window's
 * function stack.
 */
#include "Main/WindowSections.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "CrossSections/Dock/CrossSectionDock.h"
#include "CrossSections/EditClippingBoxFunction.h"
#include "CrossSections/EditProfileFunction.h"
#include "CrossSections/NewCrossSectionFunction.h"
#include "Views/Window/ViewWindow.h"

// Members are built in declaration order: the renderer reference precedes the managers and docks
// that take it.
WindowSections::WindowSections(ViewWindow& viewWindow, QWidget* dockParent)
    : m_viewWindow(viewWindow),
      m_renderer(*viewWindow.getRendererPtr()),
      m_sections(m_renderer),
      m_profile(m_renderer),
      m_dock(new CrossSectionDock(m_sections, m_renderer, dockParent)),
      m_boxDock(new ClippingBoxDock(m_sections, m_renderer, dockParent))
{
    // Read, changed and written back, so neighbours that other parts installed, such as the raster
    // layer, stay in place.
    RendererNeighbours parts = m_renderer.getNeighbours();
    parts.crossSections = &m_sections;
    parts.profiler = &m_profile;
    m_renderer.setNeighbours(parts);
    viewWindow.setToolParts(&m_sections, &m_profile, nullptr);
    viewWindow.setSections(this);
    QObject::connect(&viewWindow, &ViewWindow::NewCrossSectionFunctionOutput, m_dock,
                     &CrossSectionDock::crossSectionOutput);
    // With the dock as context, the connection ends when the dock is destroyed, so the captured
    // pointer is not used afterwards.
    QObject::connect(&viewWindow, &ViewWindow::EditClippingBoxFunctionOutput, m_boxDock,
                     [dock = m_boxDock](const FunctionOutputValues& values) { dock->clippingBoxOutput(values); });
}

void WindowSections::removeCrossSectionByViewId(int viewId, bool last)
{
    m_sections.removeCrossSectionByViewId(viewId, last);
}

void WindowSections::moveClick(const QString& direction)
{
    m_dock->moveClick(direction);
}

QComboBox* WindowSections::getComboDestView()
{
    return m_dock->getComboDestView();
}

void WindowSections::changeViewportData()
{
    m_dock->changeViewportData();
}

SectionToolParts WindowSections::toolParts()
{
    return SectionToolParts{m_sections, m_profile, *m_dock, m_renderer};
}

void WindowSections::crossProfile()
{
    m_viewWindow.getFunctionStack().start<NewCrossSectionFunction>(toolParts());
}

void WindowSections::brokenCrossProfile()
{
    m_viewWindow.getFunctionStack().start<EditProfileFunction>(toolParts());
}

void WindowSections::editClippingBox()
{
    // Unlike the other two tools, this one gets the box dock and no profile manager.
    m_viewWindow.getFunctionStack().start<EditClippingBoxFunction>(
        ClippingBoxToolParts{m_sections, *m_boxDock, m_renderer});
}
