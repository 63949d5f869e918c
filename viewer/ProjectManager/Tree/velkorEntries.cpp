/*
 * Keeps a group of file nodes in step with a file list, so that row i of the tree stands for entry
 * i. The file nodes read the list through one shared proxy, tmpSrc, which has to be moved to a row
 * before it is used. Adding changes the list first and then appends the node, while removing takes
 * the nodes first. Visibility goes down from the group to the files, and a file that follows makes
 * the group recount through valueCol.
 */
#include "ProjectManager/Tree/velkorEntries.h"

#include "ProjectManager/Tree/INodeDialogFactory.h"
#include "ProjectManager/Tree/ProxyEntry.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntry.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

velkorEntries::velkorEntries(const QString& nm, node* parent, treeModel* mod)
    : ListGroupNode(nm, parent, mod)
    , dataList(std::make_unique<ProxyEntries>())
    , tmpSrc(std::make_unique<ProxyEntry>())
{
    type = "velkor_listEntries";
    nodeFlag |= Qt::ItemIsAutoTristate;
}

// Defined here because the unique_ptr members need the complete proxy types, which the header only
// forward-declares.
velkorEntries::~velkorEntries() = default;

void velkorEntries::setSrcList(ListEntries* data)
{
    if (!data)
        return;
    // Both proxies are bound before followList, so that nodes made from then on read the new list.
    // A null list has already returned and keeps the old binding.
    dataList->setList(data);
    tmpSrc->setEntries(dataList.get());
    followList(data);
}

int velkorEntries::listSize()
{
    return dataList->getSize();
}

velkorEntry* velkorEntries::newFileNode(const QString& displayName)
{
    auto* item = new velkorEntry(displayName, this, model);
    // Must precede setEntryData, which works through this pointer and would otherwise dereference
    // null.
    item->setProxyData(tmpSrc.get());
    item->setEntryData(dataList.get());
    item->setFlags(nodeFlag);
    return item;
}

// A file someone else put on the list: waiting until the panel reports it loaded.
node* velkorEntries::createItemNode()
{
    // The child count is the index of the next entry without a node: with two nodes, entry 2 is
    // the third file.
    const ListEntry* entry = dataList->getEntry(int(childs.size()));
    return newFileNode(tr("[waiting]") + (entry ? QFileInfo(entry->Entry()).fileName() : QString()));
}

velkorEntry* velkorEntries::child(int index) const
{
    return static_cast<velkorEntry*>(node::child(index));
}

bool velkorEntries::addChild(ListEntry* child)
{
    if (isOnList(child) || !dataList->addEntry(child))
        return false;
    appendItemNode(newFileNode(tr("[waiting]") + QFileInfo(child->Entry()).fileName()));
    setData(valueCol, QString());
    return true;
}

void velkorEntries::addChild(node* child)
{
    const int before = dataList->getSize();
    dataList->addEntry(tmpSrc.get());
    // An unchanged size means nothing was added. Otherwise the new entry sits at the old size
    // (three files before, index 3), and the shared proxy is moved there to name it.
    if (dataList->getSize() == before)
        return;
    tmpSrc->setIndex(before);
    tmpSrc->setName(child->getName());
    appendItemNode(newFileNode(child->getName()));
}

void velkorEntries::removeChild(int index)
{
    removeChildren(index, index);
}

void velkorEntries::removeChildren(int first, int last)
{
    // Clamps to existing rows: -1..9 over three files becomes 0..2. An empty group gets last = -1
    // and returns.
    first = std::max(first, 0);
    last = std::min(last, int(childs.size()) - 1);
    if (first > last)
        return;
    takeChildren(first, last);
    dataList->removeEntries(first, last);
    setData(valueCol, QString());
}

bool velkorEntries::isOnList(ListEntry* child)
{
    return dataList->isOnList(child);
}

bool velkorEntries::isOnList(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    const ListEntries* list = dataList->getList();
    return list && list->indexOfCleaned(QDir::cleanPath(fileName)) >= 0;
}

int velkorEntries::rowOf(const QString& path) const
{
    // Row i shows entry i of the list.
    const ListEntries* list = dataList->getList();
    const int row = list && !path.isEmpty() ? list->indexOf(path) : -1;
    // addChild puts the entry on the list before its node exists, so an index beyond the nodes
    // counts as not found.
    return row < int(childs.size()) ? row : -1;
}

bool velkorEntries::isEmpty()
{
    return dataList->getSize() == 0;
}

QStringList velkorEntries::cashedList(QStringList& entries)
{
    QStringList cached;
    for (const QString& path : entries)
        if (velkorEntry::isInCache(path))
            cached << path;
    return cached;
}

void velkorEntries::multiAdd(QStringList& entries)
{
    for (const QString& path : cashedList(entries)) {
        auto* entry = new ListEntry(path);
        // On false the entry still belongs to this loop. A path repeated in the input ends here
        // too, since its first copy is already listed.
        if (!addChild(entry)) {
            delete entry;
            continue;
        }
        // Opens the existing cache; a failure shows in the file's state, not here.
        QString errInfo;
        dataList->getList()->ReadFromFile(entry, errInfo);
        velkorEntry* added = child(childCount() - 1);
        added->setReady(true);
        added->setData(nameCol, path);
    }
}

bool velkorEntries::getListRange(double& min, double& max)
{
    return dataList->getListRange(min, max);
}

bool velkorEntries::getListElevation(double& min, double& max)
{
    return dataList->getListElevation(min, max);
}

QPair<int, int> velkorEntries::getFullyLoaded()
{
    int loaded = 0;
    for (int i = 0; i < childCount(); ++i)
        if (child(i)->loaded())
            ++loaded;
    return {loaded, childCount()};
}

bool velkorEntries::setData(int column, const QVariant& value)
{
    if (column != visCol)
        return setGroupData(column, value);
    // Read before the files are switched, because their changes make the group recount.
    const int before = data(visCol).toInt();
    const bool b = value.toBool();
    counted();
    isVisible = b;
    visState = b ? Qt::Checked : Qt::Unchecked;
    for (int i = 0; i < childCount(); ++i)
        child(i)->setData(visCol, b);
    bool allFollowed = true;
    // The state is read back because a waiting file returns true from setData without changing.
    for (int i = 0; i < childCount(); ++i)
        allFollowed = allFollowed && child(i)->data(visCol).toBool() == b;
    // With one file shown, one hidden and one waiting, checking the group shows the first two, but
    // the waiting one stays unchecked, so the files are then all told to hide.
    if (before == Qt::PartiallyChecked && !allFollowed)
        for (int i = 0; i < childCount(); ++i)
            child(i)->setData(visCol, !b);
    reportVisibilityChange();
    return true;
}

QMenu* velkorEntries::createMenu(QWidget* parentWindow)
{
    const bool clouds = name == tr("Point Clouds");
    const bool rasters = name == tr("Raster data");
    const bool downloads = name == tr("Server downloads");
    QStringList entries;
    if (clouds)
        entries << tr("&Add") << tr("&Remove") << QString();
    if (rasters)
        entries << tr("&Add") << tr("&Remove") << QString() << tr("&Properties") << QString();
    if (downloads)
        entries << tr("&Download") << tr("&Open downloaded") << tr("&Remove") << QString();
    entries << QString() << tr("Save edition") << QString();
    if (clouds)
        entries << tr("Cache Manager") << QString();
    entries << tr("Zoom to fit") << QString() << tr("Display &On") << tr("Display O&ff") << QString();
    if (clouds || rasters)
        entries << tr("Generate Histograms") << QString();
    entries << tr("Select All") << tr("Select None") << tr("Invert Selection");
    if (clouds)
        entries << QString() << tr("Export Selected");

    QMenu* menu = menuOf(parentWindow, entries);
    // Relies on Download being the first entry of this group's menu; an entry placed ahead of it
    // would be disabled instead.
    if (downloads)
        menu->actions().first()->setEnabled(!model->isServerDownloading()); // "&Download"
    return menu;
}

commonDelegate* velkorEntries::getDelegate(QWidget* parent)
{
    return dialogFactory().create(NodeDialogKind::Entries, parent);
}
