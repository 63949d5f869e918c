#pragma once
// The base of every node of the project tree. A node answers for three columns (name, a
// secondary text, visibility), owns its children (also as their Qt parent) and gives the
// panel its context menu, icon, extent and edit dialog; node kinds override what their
// data need. Group nodes share the visibility helpers here. Menu texts, with their "&"
// marks, are what the panel dispatches on. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QVariant>

class INodeDialogFactory;
class QMenu;
class QWidget;
class commonDelegate;
class treeModel;

class node : public QObject {
    Q_OBJECT
public:
    enum columnType { nameCol = 0, valueCol = 1, visCol = 2 };

    // Not entered into the parent's children: the group that creates a node appends it.
    node(const QString& nm, node* parent = nullptr, treeModel* mod = nullptr);
    // Named "noname", no flags, model from the parent; enters itself into the parent
    // (parent->addChild) and announces its row.
    explicit node(node* parent);
    // Destroys every child still in `childs`.
    ~node() override;

    // The node edit dialogs' factory, installed once at start-up (not owned).
    static void setDialogFactory(INodeDialogFactory* factory);

    virtual QVariant data(int column);
    virtual bool setData(int column, const QVariant& value);
    // type, name, isVisible, x, y
    virtual QList<QVariant> getFullData();
    // name, isVisible, x, y
    virtual void setFullData(QList<QVariant> params);
    virtual QMenu* createMenu(QWidget* parentWindow);
    virtual void itemClicked();
    // Shows the empty property browser.
    virtual void itemSelected();
    virtual void addChild(node* child);
    // Takes the child at a valid row out and destroys it.
    virtual void removeChild(int index);
    // The children first..last (valid rows) go, as removeChild would take each, last first.
    virtual void removeChildren(int first, int last);
    // 1 for the root (named "root"), 3 for every other node.
    virtual int columnCount();
    virtual int childCount();
    virtual int row();
    // Position in the parent's children; -1 when absent, 0 without a parent.
    virtual int childNumber();
    virtual QString getName();
    virtual bool getVisible();
    virtual QString getType();
    virtual void customAction(QString action);
    virtual Qt::ItemFlags flags();
    virtual bool hasPureName();
    virtual void setNodeVisible(bool value);
    virtual bool hasHistogram();
    virtual bool hasChanged();
    virtual QPixmap getIcon();
    // Top-level groups and the nodes right below the Markers group: the union of the
    // visible children's boxes (false, and (-1,-1,-1)-(1,1,1), when none has one). False for
    // any other node, the box untouched.
    virtual bool getBoundingBox(SDoubleBBox& bbox);
    virtual commonDelegate* getDelegate(QWidget* parent);
    // What keeps the item from working while it lasts (a lost server connection, a failed
    // conversion): `words` follow its name in the tree, `reason` is the row's tool tip. Both
    // empty while all is well.
    struct Trouble {
        QString words;
        QString reason;
    };
    virtual Trouble trouble();

    node* parent() const { return parentNode; }
    node* child(int index) const { return index >= 0 && index < childs.size() ? childs[index] : nullptr; }
    void setFlags(Qt::ItemFlags f) { nodeFlag = f; }
    // Children whose visibility column reads true.
    int calculateVisible();
    // "(visible/children)"
    QString calculatedString();

    treeModel* model;
    QString type;
    QString name;
    bool isVisible = false;
    int x = 0;
    int y = 0;
    node* parentNode;
    QList<node*> childs;
    QVariant itemData;
    Qt::ItemFlags nodeFlag;
    QString State;
    int rowHint = 0; // where childNumber() last found this node: checked before the search

protected:
    // Partially checked as soon as one child is, or as soon as visible and hidden children
    // were both seen; else checked when every child is visible, unchecked otherwise.
    QVariant getVisualStateBasedOnChildren();
    void setVisualStateToChildren(QVariant state);
    // A new menu parented to parentWindow with these entries ("" is a separator).
    static QMenu* menuOf(QWidget* parentWindow, const QStringList& entries);
    static QPixmap treeIcon(const char* fileName);
    static INodeDialogFactory& dialogFactory();
    // Takes child `index` out of `childs` without destroying it: it is released later,
    // because the node may be on the call stack (a menu of its own).
    void takeChild(int index);
    // The same for the children first..last.
    void takeChildren(int first, int last);
};
