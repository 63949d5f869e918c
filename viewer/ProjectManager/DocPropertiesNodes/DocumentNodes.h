#pragma once
// The Document node of the project tree and its five children: Page, Items, Grid, and the
// Grid's Vertical and Horizontal. "Add" builds the children and shows the sheet (the
// document inspector then needs a view and a loaded cloud); "Remove" and a cleared project
// hide the sheet, drop the children and reset the inspectors. Items and Grid switch the
// items and the grid; the Document box reads partly checked while either is off.
// GUI thread only.
#include "ProjectManager/DocPropertiesNodes/DocPropertiesNode.h"

#include <QMap>

class DocumentNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DocumentNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent = nullptr, treeModel* mod = nullptr);
    ~DocumentNode() override;

    QMenu* createMenu(QWidget* parentWindow) override;
    void setVisualState(QVariant state) override;
    QVariant getVisualStateBasedOnChildren() override;
    bool isDocumentAdded() const { return documentAdded; }
    void addDocument();

signals:
    void expandRequest();
    // The main window's document tool bar is shown or hidden with the document.
    void documentToolBarRequested(bool show);
    void statusWarning(QString text);

public slots:
    void menuHandler(QAction* action) override;
    void itemSelected() override;
    void somethingChanged();
    void documentRemoved();

protected slots:
    void updateViews(QMap<int, QString> views);

private:
    void removeDocument();

    const QString addMenuActionName;
    const QString removeMenuActionName;
    bool documentAdded = false;
};

class DPPageNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DPPageNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod);
    bool isCheckable() const override { return false; }
    void itemSelected() override;
public slots:
    void menuHandler(QAction* action) override;
};

class DPItemsNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DPItemsNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod);
    void itemSelected() override;
    void setVisualState(QVariant state) override;
    QVariant getVisualStateBasedOnChildren() override;
public slots:
    void menuHandler(QAction* action) override;
};

class DPGridNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DPGridNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod);
    void itemSelected() override;
    void setVisualState(QVariant state) override;
    QVariant getVisualStateBasedOnChildren() override;
public slots:
    void menuHandler(QAction* action) override;
};

class DPVerticalNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DPVerticalNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod);
    bool isCheckable() const override { return false; }
    void itemSelected() override;
public slots:
    void menuHandler(QAction* action) override;
};

class DPHorizontalNode : public DocPropertiesNode {
    Q_OBJECT
public:
    DPHorizontalNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod);
    bool isCheckable() const override { return false; }
    void itemSelected() override;
public slots:
    void menuHandler(QAction* action) override;
};
