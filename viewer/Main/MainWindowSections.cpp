// The cross sections, clipping boxes and the profile in the window: their part is made once
// the view window exists; the cross-section dock is wired to the renderer, the tool bar's
// copy of the destination combo and the window's action slots, the clipping-box dock's Edit
// button to the window's tool start, and both follow the open views.
#include "Main/MainWindow.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "CrossSections/Dock/CrossSectionDock.h"
#include "Main/WindowSections.h"
#include "Settings/ProjectPartWork.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QComboBox>
#include <QSettings>

void MainWindow::createSections()
{
    m_sections = std::make_unique<WindowSections>(*viewWindow, this);
    const CrossSectionManagerImplementation* sections = &m_sections->sections();
    m_partsWork.push_back(std::make_unique<ProjectPartWork>(tr("Cross sections and clipping boxes"), [sections](QSettings& qs) {
        qs.beginWriteArray(QStringLiteral("sections"), int(sections->sections().size()));
        for (int i = 0; i < sections->sections().size(); ++i) {
            qs.setArrayIndex(i);
            sections->sections()[i]->writeToSettings(qs);
        }
        qs.endArray();
        qs.beginWriteArray(QStringLiteral("boxes"), int(sections->boxes().size()));
        int index = 0;
        for (auto it = sections->boxes().cbegin(); it != sections->boxes().cend(); ++it) {
            qs.setArrayIndex(index++);
            qs.setValue(QStringLiteral("view"), it.key());
            it.value()->writeToSettings(qs);
        }
        qs.endArray();
    }));
    const CameraManagerImplementation* cameras = &viewWindow->getCameraManagerImplementation();
    m_partsWork.push_back(std::make_unique<ProjectPartWork>(tr("The user's cameras"), [cameras](QSettings& qs) {
        QList<CameraDefinition> definitions = cameras->definitions();
        qs.beginWriteArray(QStringLiteral("cameras"), int(definitions.size()));
        for (int i = 0; i < definitions.size(); ++i) {
            qs.setArrayIndex(i);
            definitions[i].writeToSettings(qs);
        }
        qs.endArray();
    }));
    for (const std::unique_ptr<ProjectPartWork>& part : m_partsWork)
        appstate.project.addWorkSource(part.get());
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
