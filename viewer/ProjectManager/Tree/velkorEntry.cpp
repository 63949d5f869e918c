/*
 * Presents the list entry at the node's current row, looking it up when needed instead of keeping
 * a pointer to it. The lookup moves a proxy shared with the group's other files, and calls on that
 * proxy then act on the row where it was left. A visibility change goes to the entry, then to the
 * group for a recount and to the host for a refresh. The reason for a file not being read comes
 * from the project row for clouds and downloads, and from the node itself for rasters.
 */
#include "ProjectManager/Tree/velkorEntry.h"

#include "Common/LocalPath.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/ProxyEntry.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "Settings/ViewerState.h"

#include <QFileInfo>
#include <QMenu>

namespace {

// The file of a cloud's cache with the given suffix.
QString cacheFileOf(const QString& sourcePath, const char* suffix)
{
    // A hashed name ab12cd with the suffix .hdr is looked for as ab12/ab12cd.hdr below the cache
    // folder.
    const QString h = cacheTools::getEncryptedFileName(sourcePath);
    return appstate.getCacheDir() + "/" + h.left(4) + "/" + h + QLatin1String(suffix);
}

Qt::CheckState checkStateOf(int visibleState)
{
    switch (visibleState) {
    case VS_VISIBLE: return Qt::Checked;
    case VS_PARTIALLY_VISIBLE: return Qt::PartiallyChecked;
    default: return Qt::Unchecked;
    }
}

} // namespace

velkorEntry::velkorEntry(const QString& nm, node* parent, treeModel* mod) : node(nm, parent, mod)
{
    type = "velkor_entry";
}

void velkorEntry::setEntryData(ProxyEntries* tmpData)
{
    // The proxy is shared, so this rebinds it for every node that holds it. setProxyData must have
    // been called before.
    entryData->setEntries(tmpData);
}

ListEntry* velkorEntry::entryAt(int r)
{
    // Leaves the proxy at row r, which callers rely on when they go on to use entryData. The next
    // lookup by another file of the group moves it again, so its position must not be assumed
    // after calls that reach other nodes.
    return entryData->setIndex(r) ? entryData->Entry() : nullptr;
}

bool velkorEntry::isInCache(const QString& entryName)
{
    return LocalPath::exists(cacheFileOf(entryName, ".hdr"));
}

QVariant velkorEntry::data(int column)
{
    const ListEntry* e = entryAt(childNumber());
    switch (column) {
    case nameCol: return name;
    case pureNameCol: return e ? e->Entry() : QString();
    case visCol: return int(checkStateOf(e ? e->getVisible() : VS_UNVISIBLE));
    default: return QVariant();
    }
}

bool velkorEntry::setData(int column, const QVariant& value)
{
    ListEntry* e = entryAt(childNumber());
    switch (column) {
    case nameCol:
        // Changes only the displayed name; the path in the list stays.
        name = value.toString();
        return true;
    case pureNameCol:
        if (!e)
            return false;
        // The entry takes the full path but the node only the file name: data/a.las is shown as
        // a.las.
        e->setEntryName(value.toString());
        name = QFileInfo(value.toString()).fileName();
        return true;
    case visCol:
        // Returns true although nothing changes, so velkorEntries::setData has to read the state
        // back to notice a waiting file.
        if (!isReady)
            return true;
        if (!e)
            return false;
        // Set when hiding as well as when showing; the group's getFullyLoaded counts this flag.
        isLoaded = true;
        // Writing and reading back both need the proxy at this row, so they come before the
        // parent's recount, which may move it.
        entryData->setVisible(value.toBool());
        isVisible = entryData->getVisible() != VS_UNVISIBLE;
        if (parentNode)
            parentNode->setData(valueCol, QString()); // recounts and reports the group's row
        model->host().refreshCloudProperties();
        return true;
    default:
        return false;
    }
}

QList<QVariant> velkorEntry::getFullData()
{
    const ListEntry* e = entryAt(row());
    return {e ? e->Entry() : QString(), int(e ? e->getVisible() : VS_UNVISIBLE)};
}

void velkorEntry::setFullData(QList<QVariant> params)
{
    // Unlike setData, this applies the visibility without asking isReady and does not make the
    // group recount. Without a list entry, the node still takes both values.
    name = params.value(nameCol).toString();
    isVisible = params.value(visCol).toBool();
    ListEntry* e = entryAt(row());
    if (!e)
        return;
    e->setEntryName(name);
    entryData->setVisible(isVisible);
}

std::optional<SProjectRow> velkorEntry::projectRow()
{
    if (!parentNode || !model)
        return std::nullopt;
    const ListEntry* e = entryAt(childNumber());
    if (!e)
        return std::nullopt;
    // The parent's identity chooses the kind, so one path opened in both groups is looked up
    // separately for each. A raster's parent matches neither and gives no row.
    if (parentNode == model->lasEntries)
        return appstate.project.row(ProjectRowKind::Cloud, e->Entry());
    if (parentNode == model->dwnEntries)
        return appstate.project.row(ProjectRowKind::Download, e->Entry());
    return std::nullopt;
}

QString velkorEntry::failure()
{
    if (parentNode && model && (parentNode == model->lasEntries || parentNode == model->dwnEntries)) {
        // For these two groups m_failure is not consulted. A file without a project row, or with a
        // row in some other state, has no failure.
        const std::optional<SProjectRow> row = projectRow();
        const bool notRead =
            row && (row->state == ProjectRowState::Missing || row->state == ProjectRowState::Failed);
        return notRead ? row->reason : QString();
    }
    return m_failure;
}

node::Trouble velkorEntry::trouble()
{
    const QString reason = failure();
    if (reason.isEmpty())
        return {};
    // failure() lets only Missing and Failed rows through, so a row that is not Missing here has
    // Failed. A raster has no row and uses its own words below.
    if (const std::optional<SProjectRow> row = projectRow())
        return {row->state == ProjectRowState::Missing ? tr("missing") : tr("conversion failed"), reason};
    return {m_failureWords.isEmpty() ? tr("conversion failed") : m_failureWords, m_failure};
}

bool velkorEntry::hasHistogram()
{
    const ListEntry* e = entryAt(childNumber());
    return e && LocalPath::exists(cacheFileOf(e->Entry(), ".hist"));
}

bool velkorEntry::hasChanged()
{
    const ListEntry* e = entryAt(childNumber());
    return e && e->hasChanged();
}

bool velkorEntry::getBoundingBox(SDoubleBBox& bbox)
{
    const ListEntry* e = entryAt(childNumber());
    return e && e->GetBBox(bbox);
}

QPixmap velkorEntry::getIcon()
{
    const QString parentText = parentNode ? parentNode->data(nameCol).toString() : QString();
    if (!parentText.contains(tr("Point Clouds")) && !parentText.contains(tr("Server downloads")))
        return treeIcon("raster.png");
    const ListEntry* mine = entryAt(childNumber());
    const QString path = mine ? mine->Entry() : QString();
    const ProjectTreeLists& lists = model->lists();
    // The clouds list is asked first, so a path on both lists takes its icon from the cloud's
    // entry, even on the download's row.
    const ListEntry* e = lists.clouds ? lists.clouds->getListEntry(path) : nullptr;
    if (!e && lists.downloads)
        e = lists.downloads->getListEntry(path);
    return treeIcon(e && e->hasRamCache() ? "cloud-ram.png" : "cloud-hdd.png");
}

QMenu* velkorEntry::createMenu(QWidget* parentWindow)
{
    const QString parentName = parentNode ? parentNode->getName() : QString();
    const bool downloads = parentName.contains(tr("Server downloads"));
    const bool clouds = parentName.contains(tr("Point Clouds"));
    const bool raster = parentName.contains(tr("Raster"));
    const ListEntry* e = entryAt(childNumber());
    const bool ramCached = e && e->hasRamCache();
    QStringList entries;
    entries << (downloads ? tr("&Download") : tr("&Add")) << tr("&Remove") << QString();
    if (clouds)
        entries << (ramCached ? tr("Move to HDD") : tr("Move to RAM")) << QString() << tr("Save edition")
                << QString() << tr("Cache Manager") << QString();
    entries << tr("Zoom to fit") << QString() << tr("Display &On") << tr("Display O&ff") << QString();
    if (!downloads && !raster)
        entries << tr("&Properties");
    if (clouds)
        entries << tr("&Extended Properties");
    if (raster && !downloads)
        entries << tr("Info");
    if (!downloads)
        entries << tr("Generate Histograms") << QString();
    entries << tr("Select All") << tr("Select None") << tr("Invert Selection");
    const QString parentText = parentNode ? parentNode->data(nameCol).toString() : QString();
    if (parentText.contains("Point Clouds") || parentText.contains("Server downloads"))
        entries << QString() << tr("Export Selected");

    QMenu* menu = menuOf(parentWindow, entries);
    // Download is the first entry when the parent is the downloads group; anything inserted ahead
    // of it would be disabled in its place.
    if (downloads)
        menu->actions().first()->setEnabled(!model->isServerDownloading()); // "&Download"
    return menu;
}

commonDelegate* velkorEntry::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Entry, parent);
}
