#pragma once
// The property browser: properties shown as a tree of items (a property below a group
// appears below each item of the group), with the editor factory that each property
// manager was given. QtAbstractPropertyBrowser keeps the items in step with the managers;
// QtTreePropertyBrowser shows them in a two-column tree view (name, value) whose value
// column opens the factory's editor of the current row. Properties of a manager without a
// factory are shown and cannot be edited. GUI thread only.
#include <QHash>
#include <QList>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QtAbstractPropertyBrowser;
class QtProperty;
class QtVariantEditorFactory;
class QtVariantPropertyManager;

// One place where a property is shown: the property and the item of its parent property.
class QtBrowserItem {
public:
    QtProperty* property() const { return m_property; }
    QtBrowserItem* parent() const { return m_parent; }
    QList<QtBrowserItem*> children() const { return m_children; }
    QtAbstractPropertyBrowser* browser() const { return m_browser; }

private:
    friend class QtAbstractPropertyBrowser;
    QtBrowserItem(QtAbstractPropertyBrowser* browser, QtProperty* property, QtBrowserItem* parent)
        : m_browser(browser), m_property(property), m_parent(parent) {}

    QtAbstractPropertyBrowser* m_browser;
    QtProperty* m_property;
    QtBrowserItem* m_parent;
    QList<QtBrowserItem*> m_children;
};

class QtAbstractPropertyBrowser : public QWidget {
    Q_OBJECT
public:
    explicit QtAbstractPropertyBrowser(QWidget* parent = nullptr);
    ~QtAbstractPropertyBrowser() override;

    // The top-level properties, in order.
    QList<QtProperty*> properties() const;
    QList<QtBrowserItem*> topLevelItems() const { return m_topLevel; }
    QtBrowserItem* topLevelItem(QtProperty* property) const;
    // Every item that shows the property (one per place in the tree).
    QList<QtBrowserItem*> items(QtProperty* property) const { return m_items.values(property); }

    // Shows the property (and what is below it) at the top level; a property shown there
    // already keeps its item.
    QtBrowserItem* addProperty(QtProperty* property);
    void removeProperty(QtProperty* property);
    void clear();

    // The factory edits the manager's properties in this browser.
    void setFactoryForManager(QtVariantPropertyManager* manager, QtVariantEditorFactory* factory);
    bool isEditable(QtProperty* property) const;
    // The factory's editor for the property; null when it cannot be edited here.
    QWidget* createEditor(QtProperty* property, QWidget* parent);

protected:
    // The view's side: an item was inserted after `after` (null: first among its siblings),
    // is about to be removed (its children are removed first), or its property changed.
    virtual void itemInserted(QtBrowserItem* item, QtBrowserItem* after) = 0;
    virtual void itemRemoved(QtBrowserItem* item) = 0;
    virtual void itemChanged(QtBrowserItem* item) = 0;

private:
    QtBrowserItem* insertItem(QtProperty* property, QtBrowserItem* parent, QtBrowserItem* after);
    void removeItem(QtBrowserItem* item);
    void watchManager(QtVariantPropertyManager* manager);
    void propertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after);
    void propertyRemoved(QtProperty* property, QtProperty* parent);
    void propertyDestroyed(QtProperty* property);
    void propertyChanged(QtProperty* property);

    QList<QtBrowserItem*> m_topLevel;
    QMultiHash<QtProperty*, QtBrowserItem*> m_items;
    QList<QtVariantPropertyManager*> m_watched;
    QHash<QtVariantPropertyManager*, QtVariantEditorFactory*> m_factories;
};

class QtTreePropertyBrowser : public QtAbstractPropertyBrowser {
    Q_OBJECT
public:
    enum ResizeMode { Interactive, Stretch, Fixed, ResizeToContents };

    explicit QtTreePropertyBrowser(QWidget* parent = nullptr);

    ResizeMode resizeMode() const { return m_resizeMode; }
    // How the name column is sized; the value column takes the rest.
    void setResizeMode(ResizeMode mode);
    // The width of the name column (the header's default section size).
    void setDefaultPropertyWidth(int width);
    int defaultPropertyWidth() const;

    void setExpanded(QtBrowserItem* item, bool expanded);
    bool isExpanded(QtBrowserItem* item) const;
    QtBrowserItem* currentItem() const;
    // Makes the item current, which opens its editor when it can be edited.
    void setCurrentItem(QtBrowserItem* item);

    QTreeWidget* treeWidget() const { return m_tree; }
    QTreeWidgetItem* treeItem(QtBrowserItem* item) const { return m_treeItems.value(item); }
    QtBrowserItem* browserItem(const QTreeWidgetItem* item) const;

protected:
    void itemInserted(QtBrowserItem* item, QtBrowserItem* after) override;
    void itemRemoved(QtBrowserItem* item) override;
    void itemChanged(QtBrowserItem* item) override;

private:
    void refresh(QtBrowserItem* item);

    QTreeWidget* m_tree;
    ResizeMode m_resizeMode = Stretch;
    QHash<QtBrowserItem*, QTreeWidgetItem*> m_treeItems;
    QHash<const QTreeWidgetItem*, QtBrowserItem*> m_browserItems;
};
