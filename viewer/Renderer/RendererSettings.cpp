// The view window's state in the configuration or project file: the split layout, the
// cameras and display options of the views as the arrays "Cameras" and "DisplayModes"
// (element number = view id), then the groups of the neighbours and the cross-section
// settings. A linked view's element also names the view it follows ("linkViewId"), so that
// the link comes back with the cameras; files without the key keep the links as they are.
#include "Renderer/Renderer.h"

#include "Settings/ViewerState.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QMap>
#include <QSettings>

namespace {
const QString kLinkViewId = QStringLiteral("linkViewId");
} // namespace

void Renderer::writeToSettings(QSettings& settings)
{
    viewportSplitter->writeToSettings(settings);
    // Written without a declared size: an element exists only for the views that exist,
    // and the array's size is the highest view id written.
    settings.beginWriteArray("Cameras");
    for (int i = 0; i < kMaxViews; ++i)
        if (ViewPtr view = getView(i + 1)) {
            settings.setArrayIndex(i);
            view->camera->writeToSettings(settings);
            settings.setValue(kLinkViewId, view->isLinked() ? view->getLinkViewId() : -1);
        }
    settings.endArray();
    settings.beginWriteArray("DisplayModes");
    for (int i = 0; i < kMaxViews; ++i)
        if (ViewPtr view = getView(i + 1)) {
            settings.setArrayIndex(i);
            view->getDisplayOptions().writeToSettings(settings);
        }
    settings.endArray();
    for (ProjectEntity* part : {static_cast<ProjectEntity*>(neighbours.document),
                                static_cast<ProjectEntity*>(neighbours.cameraManager),
                                static_cast<ProjectEntity*>(neighbours.profiler),
                                static_cast<ProjectEntity*>(neighbours.crossSections)})
        if (part)
            part->writeToSettings(settings);
    appstate.crossSectionSettings.writeToSettings(settings);
}

void Renderer::readFromSettings(QSettings& settings)
{
    qCDebug(lcRender) << "Renderer::readFromSettings";
    // A stored layout rebuilds the tree and announces it, so that every viewport of the
    // layout has its view (new ones with a copy of their parent's camera) before the
    // cameras are read.
    viewportSplitter->readFromSettings(settings);
    // A new camera drops the links of the old one: they are made again on the new cameras.
    QMap<int, int> links;
    for (const ViewPtr& view : std::as_const(m_views))
        if (view->isLinked())
            links.insert(view->getViewId(), view->getLinkViewId());
    int n = settings.beginReadArray("Cameras");
    for (int i = 0; i < n; ++i)
        if (ViewPtr view = getView(i + 1)) {
            settings.setArrayIndex(i);
            auto camera = CameraPtr::create();
            camera->readFromSettings(settings);
            view->camera = camera;
            if (settings.contains(kLinkViewId))
                links.insert(i + 1, settings.value(kLinkViewId).toInt());
        }
    settings.endArray();
    // A link to a view that is not shown, or one that would close a circle, is dropped.
    const auto leadsBackTo = [&](int start, int viewId) {
        for (int id = start, steps = 0; id != -1 && steps <= kMaxViews; ++steps) {
            if (id == viewId)
                return true;
            id = links.value(id, -1);
        }
        return false;
    };
    for (auto it = links.begin(); it != links.end(); ++it) {
        const ViewPtr view = getView(it.key());
        const ViewPtr leader = getView(it.value());
        if (!view)
            continue;
        if (leader && viewportSplitter->getViewportsIds().contains(it.value()) && !leadsBackTo(it.value(), it.key())) {
            view->linkTo(leader);
        } else {
            view->unlink();
            it.value() = -1;
        }
    }
    // The stereo flag is left as it was until the next change of projection.
    n = settings.beginReadArray("DisplayModes");
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        if (ViewPtr view = getView(i + 1))
            view->getDisplayOptions().readFromSettings(settings);
    }
    settings.endArray();
    if (neighbours.document)
        neighbours.document->readFromSettings(settings);
    if (neighbours.cameraManager)
        neighbours.cameraManager->readFromSettings(settings);
    appstate.crossSectionSettings.readFromSettings(settings);
    emit crossSectionSettingsRead();
    if (neighbours.profiler)
        neighbours.profiler->readFromSettings(settings);
    if (neighbours.crossSections)
        neighbours.crossSections->readFromSettings(settings);
    resize(width, height);
}
