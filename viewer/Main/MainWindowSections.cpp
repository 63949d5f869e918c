// The cross sections, clipping boxes and the profile in the window: their part is made once
// the view window exists; the cross-section dock is wired to the renderer, the tool bar's
// copy of the destination combo and the window's action slots, the clipping-box dock's Edit
// button to the window's tool start, and both follow the open views.
#include "Main/MainWindow.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "CrossSections/Dock/CrossSectionDock.h"
#include "Main/WindowSections.h"
#include "Views/Window/ViewWindow.h"

#include <QComboBox>

void MainWindow::createSections()
{
    m_sections = std::make_unique<WindowSections>(*viewWindow, this);
    WindowParts sectionParts;
    sectionParts.crossSection = m_sections.get();
    sectionParts.sectionTools = m_sections.get();
    setParts(sectionParts);
}

void MainWindow::connectSections()
{
    CrossSectionDock* dock = m_sections->dock();
    connect(getRendererPtr(), &Renderer::crossSectionSettingsRead, this, &MainWindow::updateCrossSectionDock);
    connect(dock, &CrossSectionDock::comboDestViewContentUpdate, this, &MainWindow::update_comboDestViewCpy);
    connect(dock->getComboDestView(), &QComboBox::activated, comboDestViewCpy, &QComboBox::setCurrentIndex);
    connect(dock, &CrossSectionDock::replaceActionToCrossSection, this, &MainWindow::replaceActionToCrossSection);
    connect(dock, &CrossSectionDock::replaceActionToBrokenSection, this, &MainWindow::replaceActionToBrokenSection);
    dock->viewVisibilityChanged(getCurrentViewportList());
    ClippingBoxDock* boxDock = m_sections->boxDock();
    connect(boxDock, &ClippingBoxDock::startEditClippingBoxFunction, this, &MainWindow::editClippingBox);
    connect(boxDock, &ClippingBoxDock::sideRefused, this, [this](const QString& text) { statusWarning(text); });
    boxDock->viewVisibilityChanged(getCurrentViewportList());
}

void MainWindow::updateCrossSectionDock()
{
    CrossSectionDock* dock = m_sections->dock();
    dock->updateForms();
    // The dock chose the destination read without a user's pick: the tool bar's copy follows.
    comboDestViewCpy->setCurrentIndex(dock->getComboDestView()->currentIndex());
}

void MainWindow::removeAllClippingBox()
{
    if (m_sections)
        m_sections->sections().removeAllClippingBox();
}
