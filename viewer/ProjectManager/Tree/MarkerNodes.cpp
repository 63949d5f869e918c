/*
 * Keeps the rows of the Markers branch, the marker list and the per-file edit flags in step with
 * each other. A marker comes in through addMarkerToFile, which finds or creates its file and group
 * nodes, hands it to the list and hangs a node for it. Edits climb parentNode to the Markers
 * group, where nodeEdited flags the file node, refreshCounts repaints the rows on the way and
 * notifyChanged tells the views. Children are cast statically by level, groups under a file node
 * and markers under a group node, so a helper written for one level must not be called on the
 * other. Marker pointers live in the nodes, so deletions read them before the nodes go.
 */
#include "ProjectManager/Tree/MarkerNodes.h"
#include "Common/LocalPath.h"

#include "Markers/Marker.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include <algorithm>

namespace {
// The file of the markers of no file; the same text in every language.
const QString kCache = QStringLiteral("Cache");

// Stored as an int so that toBool() works on it: Unchecked is 0 and reads false, Checked is 2 and
// reads true. getBoundingBox relies on this.
QVariant checkState(bool visible) { return int(visible ? Qt::Checked : Qt::Unchecked); }
} // namespace

// ---- marker files and groups ----

velkorMarkersFile::velkorMarkersFile(const QString& groupName, node* parent, treeModel* mod)
    : node(groupName, parent, mod), groupName(groupName)
{
}

// Climbs from the parent, so it works from a file node (one step) and from a group node (two
// steps). Null when the node hangs under no Markers group, which callers check.
velkorMarkers* velkorMarkersFile::markersNode() const
{
    node* n = parentNode;
    while (n && !qobject_cast<velkorMarkers*>(n))
        n = n->parentNode;
    // The loop ends at null or at a node of the right class, so the static cast holds.
    return static_cast<velkorMarkers*>(n);
}

// Decided by the direct parent: a node without a parent counts as a group, and its children are
// then read as marker nodes.
bool velkorMarkersFile::isFileNode() const { return qobject_cast<velkorMarkers*>(parentNode) != nullptr; }

QVariant velkorMarkersFile::data(int column)
{
    switch (column) {
    // The count is appended at reading time and is not part of name, so a rename must pass the
    // bare name.
    case nameCol: return name + calculatedString();
    case valueCol: return calculatedString();
    case visCol: return getVisualStateBasedOnChildren();
    default: return QVariant();
    }
}

bool velkorMarkersFile::setData(int column, const QVariant& value)
{
    if (column == nameCol) {
        const QString renamed = value.toString();
        velkorMarkers* markers = markersNode();
        // A group's markers take the new name (the project keeps it with them); a file's row
        // names the file and is not the markers' to change.
        if (!isFileNode() && markers && renamed != groupName) {
            // An empty name is refused before anything changes, so the node and its markers keep
            // the old one.
            if (renamed.isEmpty())
                return false;
            const QString before = groupName;
            // groupName is what lookups compare, name is what the row shows; they have to change
            // together. Both are set before groupRenamed, which reads the new name from the node
            // and gets the old one as an argument.
            groupName = name = renamed;
            for (Marker* marker : getMarkersFromGroup())
                if (marker)
                    marker->SetGroup(renamed);
            markers->groupRenamed(this, before);
            return true;
        }
        groupName = name = renamed;
        return true;
    }
    // Columns other than the name and visibility are accepted without any effect.
    if (column != visCol)
        return true;
    // Showing or hiding is not an edit of the file: nothing on this path calls nodeEdited.
    const bool visible = value.toBool();
    // Brings both levels to a list of groups, a file's children or the group itself, so the loop
    // below meets marker nodes alone.
    const QList<node*> groups = isFileNode() ? childs : QList<node*>{this};
    for (node* group : groups) {
        // Sets the markers directly instead of through velkorMarker::setData, which would announce
        // each one: 50 markers give one markersChanged here, not 50.
        for (node* m : std::as_const(group->childs))
            if (Marker* marker = static_cast<velkorMarker*>(m)->getMarkerData())
                marker->SetVisible(visible);
        if (model)
            model->reportChildrenChanged(group);
    }
    if (velkorMarkers* markers = markersNode()) {
        for (node* group : groups)
            markers->refreshCounts(group);
        markers->notifyChanged();
    }
    return true;
}

QMenu* velkorMarkersFile::createMenu(QWidget* parentWindow)
{
    velkorMarkers* markers = markersNode();
    return markers ? markers->createMenu(parentWindow) : node::createMenu(parentWindow);
}

node::Trouble velkorMarkersFile::trouble()
{
    // The reason alone decides; words without a reason report no trouble.
    if (m_unread.isEmpty())
        return {};
    return {m_unreadWords, m_unread};
}

// The order matters: the markers are deleted while the child still tells which they are, then the
// node goes, then the file is flagged and the views are told. Unlike removeMarkerNode, this does
// not announce the row removal to the model.
void velkorMarkersFile::removeChild(int index)
{
    node* c = child(index);
    if (!c)
        return;
    velkorMarkers* markers = markersNode();
    MarkersList* list = markers ? markers->getMarkerList() : nullptr;
    // Under a file node the child is a group and stands for several markers; under a group node it
    // is a marker node and stands for one, which may be null.
    if (list) {
        const QVector<Marker*> gone = isFileNode() ? static_cast<velkorMarkersFile*>(c)->getMarkersFromGroup()
                                                   : QVector<Marker*>{static_cast<velkorMarker*>(c)->getMarkerData()};
        for (Marker* marker : gone)
            if (marker)
                list->deleteMarker(marker);
    }
    takeChild(index);
    if (markers) {
        markers->nodeEdited(this);
        markers->refreshCounts(this);
        markers->notifyChanged();
        emit markers->redrawRequested();
    }
}

// Works on both levels, since a group asks its markers and a file asks its groups. bbox is written
// only when a visible child gave a box; on false the caller's value is untouched.
bool velkorMarkersFile::getBoundingBox(SDoubleBBox& bbox)
{
    SDoubleBBox total;
    SDoubleBBox_init(total);
    bool any = false;
    for (node* c : std::as_const(childs)) {
        SDoubleBBox box;
        if (c->data(visCol).toBool() && c->getBoundingBox(box)) {
            SDoubleBBox_SumRange(total, box);
            any = true;
        }
    }
    if (any)
        bbox = total;
    return any;
}

// Does not look for a group of the same name; addGroupToFile and addMarkerToFile do that before
// they call it.
velkorMarkersFile* velkorMarkersFile::addGroupNode(const QString& groupNameToAdd)
{
    auto* group = new velkorMarkersFile(groupNameToAdd, this, model);
    const int row = int(childs.size());
    // The model has to hear of the insertion before childs grows. With two groups present the new
    // row is 2, given as both first and last.
    if (model)
        model->beginInsertChildren(this, row, row);
    childs.append(group);
    if (model)
        model->endInsertChildren();
    // A group without markers changes nothing the views draw.
    if (velkorMarkers* markers = markersNode())
        markers->refreshCounts(group);
    return group;
}

// The marker must not be null, since it is made visible at once.
void velkorMarkersFile::addMarkerNode(Marker* marker, bool isLongOp)
{
    auto* item = new velkorMarker(QStringLiteral("noName"), this, model);
    marker->SetVisible(true);
    item->setMarkerData(marker);
    // A waiting node has its parent set but is not in childs, so counts, getMarkers and
    // removeMarkerNode do not see it until flushBatch.
    if (isLongOp) {
        pending.append(item);
        return;
    }
    const int row = int(childs.size());
    if (model)
        model->beginInsertChildren(this, row, row);
    childs.append(item);
    if (model)
        model->endInsertChildren();
    if (velkorMarkers* markers = markersNode()) {
        markers->refreshCounts(this);
        markers->notifyChanged();
    }
}

bool velkorMarkersFile::flushBatch()
{
    // Without this check an empty batch would announce a range ending before it starts, such as
    // rows 4 to 3.
    if (pending.isEmpty())
        return false;
    // With 4 children and 3 waiting nodes the announced rows are 4 to 6.
    const int first = int(childs.size());
    if (model)
        model->beginInsertChildren(this, first, first + int(pending.size()) - 1);
    for (velkorMarker* item : std::as_const(pending))
        childs.append(item);
    // Cleared so that a later flush does not append the same nodes again.
    pending.clear();
    if (model)
        model->endInsertChildren();
    if (velkorMarkers* markers = markersNode())
        markers->refreshCounts(this);
    return true;
}

bool velkorMarkersFile::removeMarkerNode(Marker* marker)
{
    for (int i = 0; i < childs.size(); ++i) {
        // Matched by pointer, so markers with equal names are not confused.
        if (static_cast<velkorMarker*>(childs[i])->getMarkerData() != marker)
            continue;
        if (model)
            model->beginRemoveChildren(this, i, i);
        takeChild(i);
        if (model)
            model->endRemoveChildren();
        // Returns at once, because the removal has shifted the indexes the loop runs on.
        return true;
    }
    return false;
}

// For file nodes only, whose children are groups. The comparison is exact and case-sensitive.
velkorMarkersFile* velkorMarkersFile::getGroupMarker(const QString& nameToFind) const
{
    for (node* c : childs)
        if (static_cast<velkorMarkersFile*>(c)->groupName == nameToFind)
            return static_cast<velkorMarkersFile*>(c);
    return nullptr;
}

// For group nodes only. Nodes without a marker are left out, so the result can be shorter than
// childs.
QVector<Marker*> velkorMarkersFile::getMarkersFromGroup() const
{
    QVector<Marker*> markers;
    markers.reserve(childs.size());
    for (node* c : childs)
        if (Marker* m = static_cast<velkorMarker*>(c)->getMarkerData())
            markers.append(m);
    return markers;
}

QVector<Marker*> velkorMarkersFile::getMarkers() const
{
    if (!isFileNode())
        return getMarkersFromGroup();
    QVector<Marker*> markers;
    for (node* c : childs)
        markers += static_cast<velkorMarkersFile*>(c)->getMarkersFromGroup();
    return markers;
}

void velkorMarkersFile::sortAlphabetically()
{
    if (childs.size() < 2)
        return;
    // Sorts a copy, so childs stays unchanged until the model has been told. The name comes from
    // data(), hence from the marker's present name.
    QList<node*> sorted = childs;
    std::stable_sort(sorted.begin(), sorted.end(), [](node* a, node* b) {
        return a->data(nameCol).toString().toLower() < b->data(nameCol).toString().toLower();
    });
    // Compares node pointers in order: a group already sorted causes no row changes in the views.
    if (sorted == childs)
        return;
    // The reorder is shown as a removal of every row and an insertion of the same range, rows 0 to
    // 4 for five markers. childs is empty in between, as the model was told, while the copy keeps
    // the pointers. Indexes and selections on these rows do not carry over.
    const int last = int(childs.size()) - 1;
    if (model)
        model->beginRemoveChildren(this, 0, last);
    childs.clear();
    if (model) {
        model->endRemoveChildren();
        model->beginInsertChildren(this, 0, last);
    }
    childs = sorted;
    if (model)
        model->endInsertChildren();
}

void velkorMarkersFile::sortAlphabeticallyGroups()
{
    for (node* c : std::as_const(childs))
        static_cast<velkorMarkersFile*>(c)->sortAlphabetically();
}

// ---- markers ----

velkorMarker::velkorMarker(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod)
{
    type = "velkor_marker";
}

QVariant velkorMarker::data(int column)
{
    switch (column) {
    // Read from the marker each time, so a name changed elsewhere shows here; the node's own name
    // serves only while there is no marker.
    case nameCol: return markerData ? markerData->GetName() : name;
    case visCol: return checkState(markerData && markerData->GetVisible());
    default: return QVariant();
    }
}

// A rename marks the marker file as edited, a visibility change does not.
bool velkorMarker::setData(int column, const QVariant& value)
{
    if (!markerData || (column != nameCol && column != visCol))
        return false;
    if (column == nameCol) {
        markerData->SetName(value.toString());
        name = value.toString();
        auto* group = static_cast<velkorMarkersFile*>(parentNode);
        if (velkorMarkers* markers = group ? group->markersNode() : nullptr)
            markers->nodeEdited(this);
    } else {
        markerData->SetVisible(value.toBool());
    }
    // In a long operation the rows and views are not told here, so whoever set the flag has to
    // announce the change at the end. A rename has already flagged the file by now.
    if (isLongOp)
        return true;
    auto* group = static_cast<velkorMarkersFile*>(parentNode);
    if (velkorMarkers* markers = group ? group->markersNode() : nullptr) {
        markers->refreshCounts(this);
        markers->notifyChanged();
    }
    return true;
}

// Passes up through the group and file nodes to the Markers group, so a marker row offers the same
// menu as that group.
QMenu* velkorMarker::createMenu(QWidget* parentWindow)
{
    return parentNode ? parentNode->createMenu(parentWindow) : node::createMenu(parentWindow);
}

void velkorMarker::customAction(QString action)
{
    if (action == tr("Display &On"))
        setData(visCol, true);
    else if (action == tr("Display O&ff"))
        setData(visCol, false);
}

QPixmap velkorMarker::getIcon()
{
    // A node without a marker gets the plain marker icon, like one that is neither polygon nor
    // line.
    if (markerData && markerData->IsPolygonMarker())
        return treeIcon("vector-area.png");
    if (markerData && markerData->IsLineStringMarker())
        return treeIcon("vector-line.png");
    return treeIcon("marker.png");
}

bool velkorMarker::getBoundingBox(SDoubleBBox& bbox)
{
    return markerData && markerData->GetBBox(bbox);
}

commonDelegate* velkorMarker::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Marker, parent);
}

// ---- the Markers group ----

velkorMarkers::velkorMarkers(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod)
{
    type = "velkor_markers";
    isVisible = false;
}

QVariant velkorMarkers::data(int column)
{
    switch (column) {
    case nameCol: return name + calculatedString();
    case valueCol: return calculatedString();
    case visCol: return getVisualStateBasedOnChildren();
    default: return QVariant();
    }
}

bool velkorMarkers::setData(int column, const QVariant& value)
{
    switch (column) {
    case nameCol:
        name = value.toString();
        return true;
    // The value passed in is ignored: setting this column means recomputing isVisible from the
    // visible count and repainting the row.
    case valueCol:
        isVisible = calculateVisible() > 0;
        if (model)
            model->reportRowChanged(this);
        return true;
    case visCol:
        // Each file announces its own change, and one more follows below: three files give four
        // markersChanged signals.
        for (node* file : std::as_const(childs))
            file->setData(visCol, value);
        if (model)
            model->reportChildrenChanged(this);
        notifyChanged();
        return true;
    default: return false;
    }
}

void velkorMarkers::setFullData(QList<QVariant> params)
{
    // value() gives an empty variant for a missing entry, so a short list yields an empty name or
    // a hidden state instead of an out-of-range access.
    name = params.value(nameCol).toString();
    isVisible = params.value(visCol).toBool();
}

QMenu* velkorMarkers::createMenu(QWidget* parentWindow)
{
    QMenu* menu = menuOf(parentWindow, {QString(), tr("Save selected markers"), tr("Load markers"), QString(),
                                        tr("Sort markers"), QString(), tr("&Properties"), tr("Add group"),
                                        tr("Delete group"), tr("Fit in view"), tr("Center in view"), QString(),
                                        tr("Display &On"), tr("Display O&ff"), QString(), tr("Select All"),
                                        tr("Select None"), tr("Invert Selection"), QString()});
    // The marker list's own actions come first.
    if (markersList) {
        QList<QAction*> actions;
        for (QAction* action : {markersList->ActionPlacePointMarker, markersList->ActionPlaceLineMarker,
                                markersList->ActionPlaceShapeMarker, markersList->ActionPlaceCircleMarker,
                                markersList->ActionPlaceDzMarker, markersList->ActionRenameMarkerFromList,
                                markersList->ActionDeleteMarkerFromList, markersList->ActionDeleteAllMarkers})
            if (action)
                actions << action;
        // For an empty menu value(0) is null, and insertActions then appends. The menu does not
        // take ownership of these actions.
        menu->insertActions(menu->actions().value(0), actions);
    }
    return menu;
}

// The texts are compared translated and with their ampersands, so they must stay the same as those
// in createMenu.
void velkorMarkers::customAction(QString action)
{
    if (action == tr("Display &On"))
        setData(visCol, true);
    else if (action == tr("Display O&ff"))
        setData(visCol, false);
}

commonDelegate* velkorMarkers::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Markers, parent);
}

void velkorMarkers::refreshCounts(node* n)
{
    if (!model)
        return;
    // For a marker node this reports four rows: marker, group, file and, after the loop, the
    // Markers group. The null test ends the climb for a node outside this branch.
    for (node* p = n; p && p != this; p = p->parentNode)
        model->reportRowChanged(p);
    model->reportRowChanged(this);
}

bool velkorMarkers::hasFileGroupWithName(const QString& fileName, const QString& groupName) const
{
    velkorMarkersFile* file = getMarkersFileByName(fileName);
    return file && file->getGroupMarker(groupName);
}

// Makes a second row if the name is already listed, so look it up with getMarkersFileByName first,
// as addMarkerToFile does.
velkorMarkersFile* velkorMarkers::createFileWithName(const QString& fileName)
{
    auto* file = new velkorMarkersFile(fileName, this, model);
    const int row = int(childs.size());
    if (model)
        model->beginInsertChildren(this, row, row);
    childs.append(file);
    if (model)
        model->endInsertChildren();
    refreshCounts(file);
    return file;
}

bool velkorMarkers::addGroupToFile(const QString& fileName, const QString& groupName)
{
    // An unlisted file is not created here, unlike in addMarkerToFile, and the result is true
    // either way.
    velkorMarkersFile* file = getMarkersFileByName(fileName);
    if (file && !file->getGroupMarker(groupName))
        file->addGroupNode(groupName);
    return true;
}

bool velkorMarkers::addMarkerToFile(const QString& fileName, const QString& groupName, Marker* marker, bool isLongOp)
{
    velkorMarkersFile* file = getMarkersFileByName(fileName);
    if (!file)
        file = createFileWithName(fileName);
    file->setUnread(QString(), QString()); // its markers came
    // Looked up after the file node is certain to exist; a missing group is created in the same
    // call.
    velkorMarkersFile* group = file->getGroupMarker(groupName);
    if (!group)
        group = file->addGroupNode(groupName);
    // The list takes the marker before its node is added, so it already holds the marker when
    // addMarkerNode announces the change.
    if (markersList)
        markersList->AddMarker(marker);
    group->addMarkerNode(marker, isLongOp);
    // A marker of no file is kept only by the project; one read from a project is kept
    // again when its reading ends (editsKept).
    if (fileName == kCache)
        file->setChangeNotKept();
    return true;
}

void velkorMarkers::endBatch()
{
    for (node* file : std::as_const(childs))
        for (node* group : std::as_const(file->childs))
            static_cast<velkorMarkersFile*>(group)->flushBatch();
}

// A marker that has no node in the tree is left alone, in the list too.
void velkorMarkers::removeMarker(Marker* marker)
{
    for (node* file : std::as_const(childs)) {
        for (node* g : std::as_const(file->childs)) {
            auto* group = static_cast<velkorMarkersFile*>(g);
            if (!group->removeMarkerNode(marker))
                continue;
            // Starts from the group, since the marker's own node is gone; the climb still reaches
            // the file.
            nodeEdited(group);
            refreshCounts(group);
            if (markersList)
                markersList->deleteMarker(marker);
            notifyChanged();
            emit redrawRequested();
            return;
        }
    }
}

void velkorMarkers::removeGroup(velkorMarkersFile* groupNode)
{
    // Checks the place in the tree: null, file nodes and marker nodes are turned away, so the
    // casts below hold.
    if (!isGroupNode(groupNode))
        return;
    auto* file = static_cast<velkorMarkersFile*>(groupNode->parentNode);
    nodeEdited(file);
    // The markers go first, because the pointers to them are read from the group's nodes.
    if (markersList)
        for (Marker* marker : groupNode->getMarkersFromGroup())
            markersList->deleteMarker(marker);
    const int row = groupNode->childNumber();
    if (model)
        model->beginRemoveChildren(file, row, row);
    // The node leaves childs now but is destroyed when control returns to the event loop, so
    // callers still on the stack can hold groupNode.
    file->childs.takeAt(row)->deleteLater();
    if (model)
        model->endRemoveChildren();
    refreshCounts(file);
    notifyChanged();
    emit redrawRequested();
}

void velkorMarkers::removeChild(int index)
{
    auto* file = static_cast<velkorMarkersFile*>(child(index));
    if (!file)
        return;
    // No edit flag is set: the file node that would carry it is leaving the tree.
    if (markersList)
        for (Marker* marker : file->getMarkers())
            markersList->deleteMarker(marker);
    takeChild(index);
    notifyChanged();
    emit redrawRequested();
}

void velkorMarkers::removeAll()
{
    // The recorded renames belong to groups that are about to go.
    m_renamedGroups.clear();
    if (!childs.isEmpty()) {
        if (model)
            model->beginRemoveChildren(this, 0, int(childs.size()) - 1);
        // Takes from the end, so the remaining indexes stay valid; the model was given the whole
        // range beforehand.
        while (!childs.isEmpty())
            takeChild(int(childs.size()) - 1);
        if (model)
            model->endRemoveChildren();
    }
    // Comes after the nodes are gone, so none of them is left pointing at a destroyed marker.
    if (markersList)
        markersList->DeleteAll();
    // Runs after the model's removal is closed, since the callback may insert rows of its own, and
    // before the announcement, so listeners see the restored groups.
    if (m_afterRemoveAll)
        m_afterRemoveAll();
    notifyChanged();
    if (model)
        model->reportRowChanged(this);
    emit redrawRequested();
}

void velkorMarkers::sortAlphabetically()
{
    for (node* file : std::as_const(childs))
        static_cast<velkorMarkersFile*>(file)->sortAlphabeticallyGroups();
}

QModelIndex velkorMarkers::getMarkersFileIndex(const QString& fileName) const
{
    // Compares the text exactly, unlike getMarkersFileByName: another spelling of a listed path
    // gives an invalid index.
    for (int i = int(childs.size()) - 1; i >= 0; --i)
        if (static_cast<velkorMarkersFile*>(childs[i])->getGroupName() == fileName)
            return model ? model->indexOf(childs[i]) : QModelIndex();
    return QModelIndex();
}

QVector<Marker*> velkorMarkers::getMarkers() const
{
    QVector<Marker*> markers;
    for (node* file : childs)
        markers += static_cast<velkorMarkersFile*>(file)->getMarkers();
    return markers;
}

QStringList velkorMarkers::getMarkerFiles() const
{
    QStringList files;
    for (node* file : childs)
        files << static_cast<velkorMarkersFile*>(file)->getGroupName();
    return files;
}

QList<Marker*> velkorMarkers::getUnsavedMarkers() const
{
    velkorMarkersFile* cache = getMarkersFileByName(kCache);
    return cache ? cache->getMarkers().toList() : QList<Marker*>();
}

velkorMarkersFile* velkorMarkers::getMarkersFileByName(const QString& fileName) const
{
    // Exact text first: this settles the common case and "Cache" without resolving any path.
    for (node* file : childs)
        if (static_cast<velkorMarkersFile*>(file)->getGroupName() == fileName)
            return static_cast<velkorMarkersFile*>(file);
    // Neither of these is a path, so they must not reach the comparison below, where "Cache" could
    // match a real file of that name.
    if (fileName == kCache || fileName.isEmpty())
        return nullptr;
    // Another spelling of a listed file ("./", "sub/..", a link, a hard link) is that file's
    // node: one file is one row, its markers drawn once.
    const std::optional<LocalPath::FileIdentity> id = LocalPath::identity(fileName);
    const QString absolute = LocalPath::absolute(fileName);
    for (node* n : childs) {
        auto* file = static_cast<velkorMarkersFile*>(n);
        const QString name = file->getGroupName();
        if (name == kCache)
            continue;
        // With an identity for the wanted file, only a listed file with an equal identity matches.
        // Without one, the absolute paths are compared instead.
        if (id ? LocalPath::identity(name) == id : LocalPath::absolute(name) == absolute)
            return file;
    }
    return nullptr;
}

bool velkorMarkers::hasGroupAnywhere(const QString& groupName) const
{
    for (node* file : childs)
        if (static_cast<velkorMarkersFile*>(file)->getGroupMarker(groupName))
            return true;
    return false;
}

void velkorMarkers::nodeEdited(node* n)
{
    // Stops at the child of this node, the file: from a marker that is two steps up. A node
    // outside the branch, or this node itself, ends at null and changes nothing.
    while (n && n->parentNode != this)
        n = n->parentNode;
    auto* file = static_cast<velkorMarkersFile*>(n);
    if (!file)
        return;
    // "Cache" has no file on disk to differ from, so it gets just the not-kept mark and isEdited()
    // stays false.
    if (file->getGroupName() != kCache)
        file->setEdited(true, false);
    else
        file->setChangeNotKept();
}

void velkorMarkers::groupRenamed(velkorMarkersFile* group, const QString& before)
{
    // The group must already carry its new name, which is read from it below. The flag and the
    // rename record are set before the signals, so slots see the finished state.
    nodeEdited(group);
    // Renames are recorded one by one: A to B and then B to C leaves two entries.
    m_renamedGroups << QStringLiteral("%1 \u2192 %2").arg(before, group->getGroupName());
    if (model)
        model->reportRowChanged(group);
    notifyChanged();
    emit groupNameChanged(before, group->getGroupName());
    emit redrawRequested();
}

bool velkorMarkers::ownMarkersChangedNotKept() const
{
    const velkorMarkersFile* cache = getMarkersFileByName(kCache);
    return cache && cache->hasEditNotKept();
}

void velkorMarkers::markerEdited(const Marker* marker)
{
    // The const_cast serves the pointer comparison; the marker is not changed.
    for (node* file : std::as_const(childs))
        if (static_cast<velkorMarkersFile*>(file)->getMarkers().contains(const_cast<Marker*>(marker))) {
            nodeEdited(file);
            return;
        }
}

QStringList velkorMarkers::filesWithEditsNotKept() const
{
    QStringList files;
    // "Cache" is left out here and answered for by ownMarkersChangedNotKept.
    for (node* file : childs)
        if (static_cast<velkorMarkersFile*>(file)->hasEditNotKept()
            && static_cast<velkorMarkersFile*>(file)->getGroupName() != kCache)
            files << static_cast<velkorMarkersFile*>(file)->getGroupName();
    return files;
}

void velkorMarkers::editsKept()
{
    m_renamedGroups.clear();
    for (node* file : std::as_const(childs)) {
        auto* f = static_cast<velkorMarkersFile*>(file);
        // isEdited() is passed back because the marker file still differs from the tree; just the
        // not-kept mark is cleared. An edited file gets (true, true), and "Cache" gets (false,
        // true), which clears its mark as well.
        f->setEdited(f->isEdited(), true);
    }
}

void velkorMarkers::markersSavedTo(const QString& path, const QVector<Marker*>& markers)
{
    // Both sides are made absolute, so a file listed by a relative path still matches the path
    // written.
    const QString written = QFileInfo(path).absoluteFilePath();
    for (node* n : std::as_const(childs)) {
        auto* file = static_cast<velkorMarkersFile*>(n);
        // An unread file's node is empty because its markers did not come, so comparing it would
        // wrongly flag it as edited.
        if (file->getGroupName() == kCache || file->isUnread()
            || QFileInfo(file->getGroupName()).absoluteFilePath() != written)
            continue;
        // Equal means the same marker pointers in the same order. For a file with markers A, B and
        // C, writing all three clears both flags, while writing just A and B marks the node edited
        // and not kept.
        if (file->getMarkers() == markers) {
            if (file->isEdited())
                file->setEdited(false, true);
        } else {
            // The file listed holds other markers now: its own are kept by the project alone,
            // which does not hold them yet.
            file->setEdited(true, false);
            refreshCounts(file);
        }
    }
}
