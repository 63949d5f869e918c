/*
 * Builds the project dock and turns what the user does in its tree into operations on the
 * application's project. The tree model works on lists that belong to the global application
 * state, so a node's group and its project row, not copies kept here, decide what an action may
 * do. A right click asks the current node for its menu, and the chosen entry's text is dispatched
 * to an operation on that node or on the selected rows. A change of selection instead refreshes
 * the inspectors and the figures for the selected clouds. The constructor wires these paths in a
 * fixed order, and the destructor withdraws from the project before it stops the background work.
 */
#include "ProjectManager/ProjectManagerWidget.h"

#include "Server/VexalServerConnectionInfo.h"

#include "ProjectManager/CloudExportJob.h"
#include "ProjectManager/IProjectPanelDialogs.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/PropertyInspectors/CloudInspector.h"
#include "ProjectManager/PropertyInspectors/MarkerGroupsInspector.h"
#include "ProjectManager/PropertyInspectors/ViewsInspector.h"
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"
#include "ProjectManager/TreeViewTipDelegate.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/ModelListNode.h"
#include "ProjectManager/Tree/VexalServerEntries.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "ProjectManager/Tree/velkorSrcList.h"
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"
#include "Missions/LoadMissionJob.h"

#include "PointsInternal/Dialogs/CacheManagerDialog.h"

#include "Common/INotifier.h"
#include "Common/ScopedInfo.h"
#include "Settings/ViewerState.h"
#include "Common/LogCategories.h"

#include <QAction>
#include <QDebug>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QProcess>
#include <QRegularExpression>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

ProjectManagerWidget::ProjectManagerWidget(const ProjectPanelServices& services, QWidget* parent)
    : QDockWidget(parent)
    , m_services(services)
{
    // Tested before the project is touched: a constructor that throws gets no destructor call, so
    // a work source registered earlier would stay registered for a panel that no longer exists.
    // The conversion queue and the server connections are optional and are not tested.
    if (!services.shell || !services.notifier || !services.views || !services.inspectorHost || !services.dialogs)
        throw std::logic_error("ProjectManagerWidget::ProjectManagerWidget - a required service is not set");
    // A new panel shows a new project; the project asks the panel what its clouds and markers
    // hold that no file keeps yet.
    appstate.project.clear();
    appstate.project.addWorkSource(this);
    // The conversion project files of exports a killed viewer left are ours: cleared at start.
    CloudExportJob::clearLeftovers(appstate.getUserHomeDirPath());
    // The inspectors must exist before the selection signal is connected further down, because the
    // selection handler refreshes them.
    m_cloudInspector = std::make_unique<CloudInspector>();
    m_rasterInspector = std::make_unique<RasterInspector>();
    m_wmsInspector = std::make_unique<WMSInspector>();
    m_groupInspector = std::make_unique<MarkerGroupsInspector>();
    connect(m_groupInspector.get(), &MarkerGroupsInspector::groupEdited, this,
            &ProjectManagerWidget::groupInspectorChanged);
    // Both inspectors inherit this signal from ViewsInspector; the separate slots keep raster
    // edits and WMS edits apart.
    connect(m_rasterInspector.get(), &ViewsInspector::viewsEdited, this, &ProjectManagerWidget::changeIMGVisibility);
    connect(m_wmsInspector.get(), &ViewsInspector::viewsEdited, this, &ProjectManagerWidget::changeWMSVisibility);

    // The form: a contents widget holding the tree view, with the dock's margins.
    if (objectName().isEmpty())
        setObjectName("ProjectManagerWidget");
    resize(321, 298);
    setMinimumSize(200, 129);
    auto* contents = new QWidget;
    contents->setObjectName("dockWidgetContents");
    auto* outer = new QVBoxLayout(contents);
    outer->setObjectName("verticalLayout_2");
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QVBoxLayout;
    inner->setObjectName("verticalLayout");
    inner->setSpacing(9);
    inner->setContentsMargins(6, 9, 6, 9);
    outer->addLayout(inner);
    m_view = new QTreeView(contents);
    m_view->setObjectName("projectView");
    m_view->header()->setVisible(false);
    inner->addWidget(m_view);
    // The dock takes ownership of the contents here, and with it of the layouts and the view, so
    // none of them is deleted by hand.
    setWidget(contents);
    setWindowTitle(tr("Project Manager"));
    if (layout()) {
        layout()->setContentsMargins(0, 0, 0, 0);
        layout()->setSpacing(0);
    }
    setContentsMargins(0, 0, 0, 0);

    // The model is given the addresses of the application's lists, so those lists must outlive the
    // panel. The connections pointer may be null.
    m_model = new treeModel(*this,
                            ProjectTreeLists{&appstate.LASfiles, &appstate.srvDownloads, &appstate.IMGfiles,
                                             &appstate.WMSsources, services.connections},
                            this);
    m_view->setModel(m_model);
    // The signal comes before the removal, so the slot can still read the rows that are about to
    // go.
    connect(m_model, &QAbstractItemModel::rowsAboutToBeRemoved, this, &ProjectManagerWidget::cloudRowsLeaving);
    m_view->setTextElideMode(Qt::ElideMiddle);
    // A view does not own its delegate; the parent given here is what gets it deleted.
    m_view->setItemDelegate(new TreeViewTipDelegate(m_view));
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connectContextMenu(true);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Setting a model gives the view a new selection model, so this connection has to follow
    // setModel. Another setModel call later would leave it attached to the old selection model.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ProjectManagerWidget::on_selectionChanged);
    connect(m_cloudInspector.get(), qOverload<>(&PropertyInspector::ValueChanged), this,
            &ProjectManagerWidget::cloudInspectorValueChanged);

    // When the resource cannot be opened, the panel simply keeps the style it inherits.
    QFile style(":/styles/vexaldark.qss");
    if (style.open(QIODevice::ReadOnly)) {
        const QString sheet = QString::fromLatin1(style.readAll());
        setStyleSheet(sheet);
        m_view->setStyleSheet(sheet);
    }
}

ProjectManagerWidget::~ProjectManagerWidget()
{
    // Withdrawn first, so that the project cannot ask a half-destroyed panel for its unsaved work.
    appstate.project.removeWorkSource(this);
    // The mission load ends with the panel: its thread is stopped and waited for.
    stopMissionJob();
    // The export processes end with the panel (stopped, so that they leave no temporary):
    // their project files go with them.
    qDeleteAll(m_exports);
    // The pointer is a QPointer and reads null once the process object is gone. The signals are
    // disconnected before the kill so that the program's end does not call back into the panel,
    // and the wait is limited to three seconds so that closing cannot hang.
    if (histCreatorProcess) {
        histCreatorProcess->disconnect(this);
        histCreatorProcess->kill();
        histCreatorProcess->waitForFinished(3000);
        delete histCreatorProcess;
    }
}

// ---- groups by identity ----

ProjectManagerWidget::Group ProjectManagerWidget::groupOf(const node* n) const
{
    // Null is answered before the comparisons, so it can never match a group pointer that is
    // itself null.
    if (!n)
        return Group::None;
    if (n == m_model->lasEntries)
        return Group::Clouds;
    if (n == m_model->dwnEntries)
        return Group::Downloads;
    if (n == m_model->ImgEntries)
        return Group::Rasters;
    if (n == m_model->WmsEntries)
        return Group::Wms;
    if (n == m_model->QSCEntries)
        return Group::Connections;
    if (n == m_model->missions)
        return Group::Mission;
    if (n == m_model->modelNode)
        return Group::Models;
    if (n == m_model->marker)
        return Group::Markers;
    return Group::None;
}

// Looks exactly one level up. A file listed directly under Markers gives Markers, but a marker
// further down gives None, since its parent is not a top-level group.
ProjectManagerWidget::Group ProjectManagerWidget::parentGroupOf(const node* n) const
{
    return n ? groupOf(n->parent()) : Group::None;
}

node* ProjectManagerWidget::groupNode(Group g) const
{
    // The inverse of groupOf. Without a default label, compilers can warn when a new Group value
    // is not handled here.
    switch (g) {
    case Group::Clouds: return m_model->lasEntries;
    case Group::Downloads: return m_model->dwnEntries;
    case Group::Rasters: return m_model->ImgEntries;
    case Group::Wms: return m_model->WmsEntries;
    case Group::Connections: return m_model->QSCEntries;
    case Group::Mission: return m_model->missions;
    case Group::Models: return m_model->modelNode;
    case Group::Markers: return m_model->marker;
    case Group::None: break;
    }
    return nullptr;
}

// Everything except Downloads gets the cloud list, even None, so callers must have settled the
// group beforehand.
ListEntries& ProjectManagerWidget::listOf(Group g) const
{
    return g == Group::Downloads ? appstate.srvDownloads : appstate.LASfiles;
}

// Null and nodes outside the two cloud groups count as not busy, so callers that need a cloud must
// test the group as well. The path in pureNameCol is the key under which the project row is looked
// up.
bool ProjectManagerWidget::isBusyCloud(node* n) const
{
    const Group g = parentGroupOf(n);
    if (g != Group::Clouds && g != Group::Downloads)
        return false;
    // The project row's state, not a "[" in the name: a path may hold that character.
    return !appstate.project.isRead(g == Group::Downloads ? ProjectRowKind::Download : ProjectRowKind::Cloud,
                                    n->data(velkorEntry::pureNameCol).toString());
}

// ---- services ----

void ProjectManagerWidget::statusInfo(const QString& text, MessageLevel level)
{
    m_services.notifier->showStatus(text, level);
}

void ProjectManagerWidget::failureNotice(const QString& text, MessageKind kind)
{
    m_services.notifier->showNotice(kind, tr("Vexal Viewer"), text);
}

void ProjectManagerWidget::showEmptyPropertyInspector()
{
    // The host may have no inspector dock, in which case there is nothing to empty.
    if (PropertyInspectorWidget* dock = m_services.inspectorHost->propertyInspectorWidget())
        dock->setQtAbstractPropertyBrowser(nullptr);
}

void ProjectManagerWidget::refreshCloudProperties()
{
    propertiesLAS(false);
}

void ProjectManagerWidget::missionRemoved()
{
    // The photo windows, video windows and mission stay null until setMission is called, hence the
    // tests. The windows let go of their media before the mission is cleared, and the signals
    // follow, so listeners find it already empty.
    if (m_photos)
        m_photos->closeAllPhotos();
    if (m_videos)
        m_videos->closeAllVideos();
    if (m_mission)
        m_mission->Clear();
    emit missionDeleted();
    emit missionVisibilityChanged();
    m_model->missions->isVisible = false;
    m_services.shell->closeMissionWindows();
    m_services.shell->setTrajectoryControlsEnabled(false);
}

// Qt reports a row here only when all its columns are selected, and gives its first-column index.
// Code that selects rows must therefore cover the full width.
QModelIndexList ProjectManagerWidget::getSelectedRows() const
{
    return m_view->selectionModel()->selectedRows();
}

// ---- context menu ----

void ProjectManagerWidget::connectContextMenu(bool on)
{
    // The unique connection makes a repeated switch-on harmless; a doubled one would open two
    // menus per click.
    if (on)
        connect(m_view, &QWidget::customContextMenuRequested, this, &ProjectManagerWidget::on_contextMenu,
                Qt::UniqueConnection);
    else
        disconnect(m_view, &QWidget::customContextMenuRequested, this, &ProjectManagerWidget::on_contextMenu);
}

void ProjectManagerWidget::on_contextMenu(const QPoint& pos)
{
    ScopedInfo trace("ProjectManagerWidget::on_contextMenu", 4);
    // No second menu while this one is open.
    connectContextMenu(false);
    // The menu belongs to the current row, not to whatever lies under the mouse position; the
    // position only places the menu.
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    node* item = current.isValid() ? m_model->getItem(current) : nullptr;
    if (item) {
        std::unique_ptr<QMenu> menu(item->createMenu(this));
        QAction* chosen = menu ? menu->exec(m_view->viewport()->mapToGlobal(pos)) : nullptr;
        // The text is copied because the action may be destroyed with the menu on the next line. A
        // dismissed menu leaves it empty, and nothing is dispatched.
        const QString text = chosen ? chosen->text() : QString();
        menu.reset();
        if (!text.isEmpty())
            dispatchMenuEntry(item, text);
    }
    connectContextMenu(true);
}

// Entries are recognised by their translated text, ampersands included, so a label changed in a
// node's menu must change here too. A text that matches nothing goes to the node's own
// customAction.
void ProjectManagerWidget::dispatchMenuEntry(node* item, const QString& text)
{
    if (text == tr("&Add"))
        addChild(item);
    else if (text == tr("&Remove"))
        removeSelectedItems();
    else if (text == tr("Move to RAM"))
        moveCloud(true);
    else if (text == tr("Move to HDD"))
        moveCloud(false);
    else if (text == tr("Cache Manager"))
        openCacheManager();
    else if (text == tr("Save edition"))
        saveEdition(getSelectedRows());
    else if (text == tr("Select") || text == tr("Select All"))
        selectAll(item);
    else if (text == tr("Unselect") || text == tr("Select None"))
        unselectAll(item);
    else if (text == tr("Invert Selection"))
        invertSelection(item);
    else if (text == tr("&Properties"))
        showProperitiesDialog(item);
    else if (text == tr("&Extended Properties"))
        showExtendedProperitiesDialog(item);
    else if (text == tr("Display &On"))
        setDisplayOn();
    else if (text == tr("Display O&ff"))
        setDisplayOff();
    else if (text == tr("Zoom to fit")) {
        // Only an empty group row stops here. A file row is no group itself, so groupOf gives None
        // and the zoom goes ahead.
        const Group g = groupOf(item);
        const bool fileGroup = g == Group::Clouds || g == Group::Downloads || g == Group::Rasters;
        if (fileGroup && item->childCount() == 0)
            return;
        m_services.shell->statusMessage(tr("Zoom to fit: Select viewport"));
        zoomToBB(calculateBoundBox(getSelectedRows()));
    } else if (text == tr("Generate Histograms"))
        generateHistograms();
    else if (text == tr("Export Selected"))
        convertClouds();
    else if (text == tr("&Download"))
        emit startServerDownload();
    else if (text == tr("&Download all data"))
        on_DownloadAll_clicked();
    else if (text == tr("Connect again"))
        reconnectServerConnection(item);
    else if (text == tr("&Open downloaded"))
        addChild(item);
    else if (text == tr("Place point marker"))
        placePointMarker();
    else if (text == tr("Delete Marker"))
        removeSelectedMarkers();
    else if (text == tr("Rename marker"))
        on_renameMarker_clicked();
    else if (text == tr("Save selected markers"))
        on_actionSave_markers_triggered();
    else if (text == tr("Load markers"))
        on_actionLoad_markers_triggered();
    else if (text == tr("Sort markers"))
        on_actionSort_markers_triggered();
    else if (text == tr("Add group"))
        addGroupAsked();
    else if (text == tr("Delete group"))
        removeSelectedGroups(getSelectedRows());
    else if (text == tr("Center in view"))
        centerSelectedMarkers();
    else if (text == tr("Fit in view")) {
        if (item == m_model->marker && item->childCount() == 0)
            return;
        m_services.shell->statusMessage(tr("Fit in view: Select viewport"));
        zoomToBB(calculateBoundBox(getSelectedRows()));
    } else if (text == tr("Info") && parentGroupOf(item) == Group::Rasters)
        propertiesRaster();
    else if (text == tr("Info") && parentGroupOf(item) == Group::Wms)
        editWMS();
    else
        item->customAction(text);
}

// Writes the pending class edits of the selected ready clouds; the group row saves all of its.
void ProjectManagerWidget::saveEdition(const QModelIndexList& rows)
{
    // Rows of other groups, server downloads included, are passed over. The group row ends the
    // loop because it has covered every ready cloud by itself.
    for (const QModelIndex& index : rows) {
        node* n = m_model->getItem(index);
        if (groupOf(n) == Group::Clouds) {
            for (int i = 0; i < n->childCount(); ++i)
                if (!isBusyCloud(n->child(i)))
                    m_services.shell->saveEdits(n->child(i)->data(velkorEntry::pureNameCol).toString());
            return;
        }
        if (parentGroupOf(n) == Group::Clouds && !isBusyCloud(n))
            m_services.shell->saveEdits(n->data(velkorEntry::pureNameCol).toString());
    }
}

QString ProjectManagerWidget::getSuffixFromFilter(const QString& filter)
{
    // Takes what follows the first "(*." and drops the closing bracket: "LAS files (*.las)" gives
    // "las". A list such as "(*.tif *.jpg)" gives "tif *.jpg", and a filter without "(*." gives an
    // empty string.
    QString suffix = filter.section(QRegularExpression(R"(\(\*\.)"), 1, 1);
    suffix.remove(')');
    qCDebug(lcWindow) << "ProjectManagerWidget::getSuffixFromFilter" << filter << suffix;
    return suffix;
}

void ProjectManagerWidget::onFilterSelected(const QString& tFilter)
{
    tmpFilter = getSuffixFromFilter(tFilter);
}

// ---- add ----

void ProjectManagerWidget::on_addButton_clicked()
{
    const QModelIndex current = m_view->selectionModel()->currentIndex();
    if (current.isValid())
        addChild(m_model->getItem(current));
}

void ProjectManagerWidget::addChild(node* item)
{
    // From a file or a node below it up to its top-level group.
    node* group = item;
    // A marker inside a group of a file climbs three steps, to its group, its file and then
    // Markers, so Add on it places a new marker. A null node leaves the loop at once and ends in
    // the default case.
    while (group && group->parent() && group->parent() != m_model->getRoot())
        group = group->parent();
    switch (groupOf(group)) {
    case Group::Clouds:
        addLAS();
        break;
    case Group::Mission:
        // The loading test is needed as well as the row count, because a mission still being read
        // may have no row yet.
        if (group->childCount() > 0 || isMissionLoading())
            statusInfo(tr("Mission already exists"), mlWarning);
        else if (m_mission) // the window installs the mission; a panel built for a test may lack it
            readMIS();
        break;
    case Group::Connections:
        addVexalServerConnection();
        break;
    case Group::Downloads:
        // Earlier downloads open from the group itself; nothing is added under a download.
        if (item == group)
            addSelectedFromQSCache();
        break;
    case Group::Rasters:
        addIMG();
        break;
    case Group::Wms:
        addWMS();
        break;
    case Group::Markers:
        placePointMarker();
        break;
    default:
        // Nothing is added under another node.
        break;
    }
}

// ---- selection ----

void ProjectManagerWidget::on_selectionChanged(const QItemSelection& selected, const QItemSelection&)
{
    // The list holds one index per cell, so a node is told once for each of its newly selected
    // columns.
    for (const QModelIndex& index : selected.indexes())
        m_model->getItem(index)->itemSelected();
    propertiesGroup(false);
    propertiesLAS(false);
    // The full selection is read here, not just the change, and its last row decides whether the
    // raster or the WMS inspector is filled.
    const QModelIndexList rows = getSelectedRows();
    if (!rows.isEmpty()) {
        const Group g = parentGroupOf(m_model->getItem(rows.last()));
        if (g == Group::Rasters)
            propertiesRaster(false);
        else if (g == Group::Wms)
            propertiesWMS(false);
    }
    // Runs on deselection too, so the figures also follow a selection that shrinks or empties.
    calculateSelectedPointClouds();
}

namespace {

// The level the selection operations act on: the node itself when it is a top-level group,
// else its top-level group.
node* selectionLevel(node* n, node* root)
{
    while (n && n->parent() && n->parent() != root)
        n = n->parent();
    return n;
}

} // namespace

void ProjectManagerWidget::selectChildren(node* parent, bool select)
{
    node* p = selectionLevel(parent, m_model->getRoot());
    // Leaving here on an empty group keeps the next line from asking for child -1.
    if (!p || p->childCount() == 0)
        return;
    const int lastColumn = p->child(p->childCount() - 1)->columnCount() - 1;
    // One rectangle for the whole group: four children of three columns span (0,0) to (3,2). A
    // single call announces one selection change, where a loop over the rows would refresh the
    // inspectors for each row.
    m_view->selectionModel()->select(
        QItemSelection(m_model->index(0, 0, p), m_model->index(p->childCount() - 1, lastColumn, p)),
        select ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

void ProjectManagerWidget::selectAll(node* parent)
{
    selectChildren(parent, true);
}

void ProjectManagerWidget::unselectAll(node* parent)
{
    selectChildren(parent, false);
}

void ProjectManagerWidget::invertSelection(node* parent)
{
    node* p = selectionLevel(parent, m_model->getRoot());
    if (!p)
        return;
    for (int i = 0; i < p->childCount(); ++i) {
        // The first column stands for the whole row. With rows 0 and 2 of four selected, the loop
        // leaves 1 and 3 selected.
        const QModelIndex index = m_model->index(i, 0, p);
        selectRow(index, !m_view->selectionModel()->isSelected(index));
    }
}

void ProjectManagerWidget::selectRow(const QModelIndex& index, bool value)
{
    // The range runs to the last column because getSelectedRows leaves out rows that are only
    // partly selected.
    const int lastColumn = m_model->getItem(index)->columnCount() - 1;
    m_view->selectionModel()->select(QItemSelection(index, index.siblingAtColumn(lastColumn)),
                                     value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect);
}

// ---- properties ----

void ProjectManagerWidget::showProperitiesDialog(node* item)
{
    // Marker groups are tested first: they hang below a file, so the switch on the parent's group
    // would not recognise them.
    if (markerGroupOf(item)) {
        propertiesGroup(true);
        return;
    }
    switch (parentGroupOf(item)) {
    case Group::Clouds: propertiesLAS(true); break;
    case Group::Rasters: propertiesRaster(true); break;
    case Group::Wms: propertiesWMS(true); break;
    default: break;
    }
}

void ProjectManagerWidget::showExtendedProperitiesDialog(node* item)
{
    if (parentGroupOf(item) == Group::Clouds)
        extendedPropertiesLAS();
}
