/*
 * Keeps a tree of browser items in step with the property managers and mirrors it in a two-column
 * tree widget. Manager signals reach the base class, which adds or removes items and calls the
 * itemInserted, itemRemoved and itemChanged hooks; the tree class answers them with rows found
 * through two opposite hashes. Editing runs the other way: a current row opens the delegate's
 * editor, which comes from the factory registered for the property's manager. Give a manager its
 * factory before adding its properties, because a row's editable flag is worked out when the row
 * is refreshed.
 */
#include "PropertyBrowser/QtTreePropertyBrowser.h"

#include "PropertyBrowser/QtVariantEditorFactory.h"
#include "PropertyBrowser/QtVariantPropertyManager.h"
#include "Widgets/PlainMessageBox.h"

#include <QHeaderView>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

QtAbstractPropertyBrowser::QtAbstractPropertyBrowser(QWidget* parent) : QWidget(parent) {}

// m_items lists the items of all levels and an item does not delete its children, so one flat pass
// frees each of them once.
QtAbstractPropertyBrowser::~QtAbstractPropertyBrowser()
{
    // The view is gone already: release the items without telling it.
    qDeleteAll(m_items);
}

QList<QtProperty*> QtAbstractPropertyBrowser::properties() const
{
    QList<QtProperty*> list;
    for (QtBrowserItem* item : m_topLevel)
        list << item->property();
    return list;
}

QtBrowserItem* QtAbstractPropertyBrowser::topLevelItem(QtProperty* property) const
{
    for (QtBrowserItem* item : m_topLevel)
        if (item->property() == property)
            return item;
    return nullptr;
}

QtBrowserItem* QtAbstractPropertyBrowser::addProperty(QtProperty* property)
{
    if (!property)
        return nullptr;
    if (QtBrowserItem* item = topLevelItem(property))
        return item;
    return insertItem(property, nullptr, m_topLevel.isEmpty() ? nullptr : m_topLevel.last());
}

void QtAbstractPropertyBrowser::removeProperty(QtProperty* property)
{
    if (QtBrowserItem* item = topLevelItem(property))
        removeItem(item);
}

void QtAbstractPropertyBrowser::clear()
{
    // removeItem takes the item out of m_topLevel, which is what ends this loop.
    while (!m_topLevel.isEmpty())
        removeItem(m_topLevel.last());
}

void QtAbstractPropertyBrowser::setFactoryForManager(QtVariantPropertyManager* manager,
                                                     QtVariantEditorFactory* factory)
{
    if (!manager || !factory)
        return;
    m_factories.insert(manager, factory);
    factory->addPropertyManager(manager);
    watchManager(manager);
    // One factory may serve several managers, so the whole hash is searched. Afterwards isEditable
    // answers false for their properties and createEditor returns null instead of using a dangling
    // pointer.
    connect(factory, &QObject::destroyed, this, [this, factory] {
        for (auto it = m_factories.begin(); it != m_factories.end();)
            it = it.value() == factory ? m_factories.erase(it) : std::next(it);
    });
}

bool QtAbstractPropertyBrowser::isEditable(QtProperty* property) const
{
    return property && m_factories.contains(property->propertyManager());
}

QWidget* QtAbstractPropertyBrowser::createEditor(QtProperty* property, QWidget* parent)
{
    QtVariantEditorFactory* factory = property ? m_factories.value(property->propertyManager()) : nullptr;
    return factory ? factory->createEditorFor(property, parent) : nullptr;
}

// Creates the item and, by recursion, the items of the whole subtree. The view is told of a parent
// before its children, because itemInserted looks up the parent's row. Each child is passed on as
// `after` for the next one, which keeps the order of the sub-properties.
QtBrowserItem* QtAbstractPropertyBrowser::insertItem(QtProperty* property, QtBrowserItem* parent,
                                                     QtBrowserItem* after)
{
    auto* item = new QtBrowserItem(this, property, parent);
    QList<QtBrowserItem*>& siblings = parent ? parent->m_children : m_topLevel;
    // After the sibling at index 1 the new item goes to 2; without `after` it goes to 0.
    siblings.insert(after ? siblings.indexOf(after) + 1 : 0, item);
    m_items.insert(property, item);
    // A sub-property may belong to another manager than its parent, so the manager is checked for
    // each item.
    watchManager(property->propertyManager());
    itemInserted(item, after);
    QtBrowserItem* previous = nullptr;
    for (QtProperty* sub : property->subProperties())
        previous = insertItem(sub, item, previous);
    return item;
}

// Works from the leaves up. The view hears of an item while it is still linked to its parent, and
// the item is deleted only after both containers have dropped it.
void QtAbstractPropertyBrowser::removeItem(QtBrowserItem* item)
{
    while (!item->m_children.isEmpty())
        removeItem(item->m_children.last());
    itemRemoved(item);
    (item->m_parent ? item->m_parent->m_children : m_topLevel).removeOne(item);
    // Removes this one pair; the property's items at other places stay listed.
    m_items.remove(item->property(), item);
    delete item;
}

void QtAbstractPropertyBrowser::watchManager(QtVariantPropertyManager* manager)
{
    // A second set of connections would insert an item twice for one signal.
    if (!manager || m_watched.contains(manager))
        return;
    m_watched << manager;
    connect(manager, &QtVariantPropertyManager::propertyInserted, this,
            &QtAbstractPropertyBrowser::propertyInserted);
    connect(manager, &QtVariantPropertyManager::propertyRemoved, this,
            &QtAbstractPropertyBrowser::propertyRemoved);
    connect(manager, &QtVariantPropertyManager::propertyDestroyed, this,
            &QtAbstractPropertyBrowser::propertyDestroyed);
    connect(manager, &QtVariantPropertyManager::propertyChanged, this,
            &QtAbstractPropertyBrowser::propertyChanged);
    // The pointer serves only as a key here. Dropping it also lets a later manager created at the
    // same address be watched afresh.
    connect(manager, &QObject::destroyed, this, [this, manager] {
        m_watched.removeOne(manager);
        m_factories.remove(manager);
    });
}

void QtAbstractPropertyBrowser::propertyInserted(QtProperty* property, QtProperty* parent,
                                                 QtProperty* after)
{
    // A group shown at two places gets the new property at both. items() returns a copy, so
    // insertItem may add to m_items during the loop.
    for (QtBrowserItem* parentItem : items(parent)) {
        // Stays null when `after` is null, which puts the item first.
        QtBrowserItem* afterItem = nullptr;
        for (QtBrowserItem* child : parentItem->m_children)
            if (child->property() == after)
                afterItem = child;
        insertItem(property, parentItem, afterItem);
    }
}

void QtAbstractPropertyBrowser::propertyRemoved(QtProperty* property, QtProperty* parent)
{
    for (QtBrowserItem* parentItem : items(parent)) {
        // Iterates over a copy, because removeItem changes m_children.
        const QList<QtBrowserItem*> children = parentItem->m_children;
        for (QtBrowserItem* child : children)
            if (child->property() == property)
                removeItem(child);
    }
}

void QtAbstractPropertyBrowser::propertyDestroyed(QtProperty* property)
{
    // Removing one item may remove others of the same property below it.
    while (QtBrowserItem* item = m_items.value(property))
        removeItem(item);
}

void QtAbstractPropertyBrowser::propertyChanged(QtProperty* property)
{
    for (QtBrowserItem* item : items(property))
        itemChanged(item);
}

namespace {

// Opens the factory's editor in the value column; the editors write their values
// themselves, so nothing is read back from them.
class PropertyEditorDelegate : public QStyledItemDelegate {
public:
    explicit PropertyEditorDelegate(QtTreePropertyBrowser* browser)
        : QStyledItemDelegate(browser), m_browser(browser) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // Column 0 holds the name, which is not edited here.
        if (index.column() != 1)
            return nullptr;
        QtBrowserItem* item = m_browser->browserItem(m_browser->treeWidget()->itemFromIndex(index));
        QWidget* editor = item ? m_browser->createEditor(item->property(), parent) : nullptr;
        // Without a filled background the cell's own text would show through the editor.
        if (editor)
            editor->setAutoFillBackground(true);
        return editor;
    }
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}

private:
    QtTreePropertyBrowser* m_browser;
};

} // namespace

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget* parent)
    : QtAbstractPropertyBrowser(parent)
    , m_tree(new QTreeWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);
    m_tree->setColumnCount(2);
    m_tree->setHeaderLabels({tr("Property"), tr("Value")});
    m_tree->setAlternatingRowColors(true);
    // These triggers cover the row that is current already; moving to another row opens its editor
    // through the connection below.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // A view does not take ownership of its delegate; the browser, as its parent, frees it.
    m_tree->setItemDelegate(new PropertyEditorDelegate(this));
    m_tree->header()->setStretchLastSection(true);
    setResizeMode(Stretch);
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current && (current->flags() & Qt::ItemIsEditable))
            m_tree->editItem(current, 1);
    });
}

void QtTreePropertyBrowser::setResizeMode(ResizeMode mode)
{
    m_resizeMode = mode;
    // Indexed by ResizeMode, so the order must match the enum: Fixed is 2 and picks the third
    // entry.
    static const QHeaderView::ResizeMode modes[] = {QHeaderView::Interactive, QHeaderView::Stretch,
                                                    QHeaderView::Fixed, QHeaderView::ResizeToContents};
    m_tree->header()->setSectionResizeMode(0, modes[mode]);
}

void QtTreePropertyBrowser::setDefaultPropertyWidth(int width)
{
    m_tree->header()->setDefaultSectionSize(width);
}

int QtTreePropertyBrowser::defaultPropertyWidth() const
{
    return m_tree->header()->defaultSectionSize();
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem* item, bool expanded)
{
    // An item without a row, null included, is ignored.
    if (QTreeWidgetItem* t = treeItem(item))
        t->setExpanded(expanded);
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem* item) const
{
    QTreeWidgetItem* t = treeItem(item);
    return t && t->isExpanded();
}

QtBrowserItem* QtTreePropertyBrowser::currentItem() const
{
    return browserItem(m_tree->currentItem());
}

void QtTreePropertyBrowser::setCurrentItem(QtBrowserItem* item)
{
    // Column 1 is the value column, the one that has editors.
    m_tree->setCurrentItem(treeItem(item), 1);
}

QtBrowserItem* QtTreePropertyBrowser::browserItem(const QTreeWidgetItem* item) const
{
    return m_browserItems.value(item);
}

// Gives the item its row. The parent's row exists by now, since insertItem reports parents first.
// Behind a sibling in row 2 the new row becomes 3; without one it becomes 0.
void QtTreePropertyBrowser::itemInserted(QtBrowserItem* item, QtBrowserItem* after)
{
    QTreeWidgetItem* parent = item->parent() ? treeItem(item->parent()) : nullptr;
    auto* t = new QTreeWidgetItem;
    QTreeWidgetItem* afterItem = after ? treeItem(after) : nullptr;
    if (parent)
        parent->insertChild(afterItem ? parent->indexOfChild(afterItem) + 1 : 0, t);
    else
        m_tree->insertTopLevelItem(afterItem ? m_tree->indexOfTopLevelItem(afterItem) + 1 : 0, t);
    // Both hashes are filled before refresh, which finds the row through treeItem.
    m_treeItems.insert(item, t);
    m_browserItems.insert(t, item);
    refresh(item);
    // Groups open unfolded; their children arrive after them.
    if (parent)
        parent->setExpanded(true);
}

// The child rows are gone by now. The hashes forget the row before it is deleted, because the
// deletion can make another row current and so start an edit that looks items up.
void QtTreePropertyBrowser::itemRemoved(QtBrowserItem* item)
{
    QTreeWidgetItem* t = m_treeItems.take(item);
    m_browserItems.remove(t);
    delete t;
}

void QtTreePropertyBrowser::itemChanged(QtBrowserItem* item)
{
    refresh(item);
}

void QtTreePropertyBrowser::refresh(QtBrowserItem* item)
{
    QTreeWidgetItem* t = treeItem(item);
    QtProperty* p = item->property();
    t->setText(0, p->propertyName());
    t->setText(1, p->valueText());
    // Values are file names, layer names and a file's own texts.
    t->setToolTip(1, plainToolTip(p->valueText()));
    t->setIcon(1, p->valueIcon());
    // Built anew each time, so a row also loses its editable flag once its manager has no factory.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isEditable(p))
        flags |= Qt::ItemIsEditable;
    t->setFlags(flags);
}
