#pragma once
// The base of the project-tree nodes of the printable document (the Document node and its
// Page, Items, Grid, Vertical and Horizontal children): a check box whose state is computed
// (checked, unchecked or partly checked), a "Properties" menu, and the shared inspectors
// manager through which the nodes show their inspectors and switch the sheet, the items and
// the grid. The nodes hold no document data. GUI thread only.
#include "ProjectManager/Tree/node.h"

#include <QSharedPointer>

class DocumentInspectorsManager;
class QAction;

class DocPropertiesNode : public node {
    Q_OBJECT
public:
    DocPropertiesNode(const QString& name, QSharedPointer<DocumentInspectorsManager> manager, node* parent = nullptr,
                      treeModel* model = nullptr);

    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    QMenu* createMenu(QWidget* parentWindow) override;
    virtual bool isCheckable() const { return true; }
    // Gives the state to every child (their visibility column), in child order.
    virtual void setVisualState(QVariant state);
    // From the checkable children: partly checked as soon as one child is, or once both a
    // checked and an unchecked child were seen; checked when some were and all are; else
    // unchecked (also with no checkable child).
    virtual QVariant getVisualStateBasedOnChildren();

public slots:
    virtual void menuHandler(QAction* action);

protected:
    QSharedPointer<DocumentInspectorsManager> docInspectorsManager;
    const QString propertiesMenuActionName;
};
