/*
 * Connects the printable document's tree nodes to the shared inspectors manager. The document node
 * exists without a document: adding one creates the Page, Items and Grid children, with Vertical
 * and Horizontal under Grid, and removing it takes the children out again. A single flag,
 * documentAdded, gates the node's menu, selection and check state. Visibility of sheet, items and
 * grid is held by the manager, which the nodes ask each time. The child nodes mostly just pick the
 * inspector to show.
 */
#include "ProjectManager/DocPropertiesNodes/DocumentNodes.h"

#include "ProjectManager/DocumentInspectorsManager.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QAction>
#include <QMenu>

DocumentNode::DocumentNode(QSharedPointer<DocumentInspectorsManager> manager, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Document"), std::move(manager), parent, mod),
      addMenuActionName(tr("Add")),
      removeMenuActionName(tr("Remove"))
{
    // The node can live without a model, so each use of the model is guarded; the manager is
    // required.
    if (model)
        connect(model, &treeModel::viewsChanged, this, &DocumentNode::updateViews);
    connect(docInspectorsManager.data(), &DocumentInspectorsManager::changesInPM, this, &DocumentNode::somethingChanged);
}

DocumentNode::~DocumentNode()
{
    if (model)
        disconnect(model, &treeModel::viewsChanged, this, &DocumentNode::updateViews);
    disconnect(docInspectorsManager.data(), nullptr, this, nullptr);
}

QMenu* DocumentNode::createMenu(QWidget* parentWindow)
{
    auto* menu = new QMenu(parentWindow);
    menu->addAction(addMenuActionName);
    menu->addAction(removeMenuActionName);
    menu->addSeparator();
    menu->addAction(propertiesMenuActionName);
    connect(menu, &QMenu::triggered, this, &DocumentNode::menuHandler);
    return menu;
}

void DocumentNode::menuHandler(QAction* action)
{
    // Actions are recognised by their translated text, so this must compare with the same member
    // strings that createMenu() used.
    const QString text = action->text();
    if (text == propertiesMenuActionName) {
        if (documentAdded)
            docInspectorsManager->showDocumentInspector(true);
    } else if (text == addMenuActionName) {
        addDocument();
    } else if (text == removeMenuActionName) {
        removeDocument();
    }
}

void DocumentNode::itemSelected()
{
    // With no document, or with the inspector hidden, selection is handled like that of an
    // ordinary node.
    if (documentAdded && docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showDocumentInspector(false);
    else
        node::itemSelected();
}

QVariant DocumentNode::getVisualStateBasedOnChildren()
{
    if (!documentAdded || !docInspectorsManager->getDocumentVisibility())
        return int(Qt::Unchecked);
    // A visible sheet never reads as unchecked: even if all its children are off, the result is
    // partly checked, because the sheet itself is still shown.
    return DocPropertiesNode::getVisualStateBasedOnChildren().toInt() == Qt::Checked ? int(Qt::Checked)
                                                                                      : int(Qt::PartiallyChecked);
}

void DocumentNode::setVisualState(QVariant state)
{
    if (!documentAdded)
        return;
    // The sheet is switched before its children, whose own check states also depend on the
    // document's visibility.
    docInspectorsManager->setDocumentVisibility(state.toBool());
    DocPropertiesNode::setVisualState(state);
}

void DocumentNode::somethingChanged()
{
    if (model)
        model->emitSomChanged();
}

void DocumentNode::documentRemoved()
{
    removeDocument();
}

void DocumentNode::updateViews(QMap<int, QString> views)
{
    docInspectorsManager->updateViews(views);
}

// Creates the child nodes, switches the document on and then asks the manager whether it really
// became visible; if not, everything is taken back. A second document is refused with a warning.
void DocumentNode::addDocument()
{
    if (documentAdded) {
        emit statusWarning(tr("Document already exists"));
        return;
    }
    auto* page = new DPPageNode(docInspectorsManager, this, model);
    auto* items = new DPItemsNode(docInspectorsManager, this, model);
    auto* grid = new DPGridNode(docInspectorsManager, this, model);
    // The model must be told the index range, both ends included, before the children go in: 0 to
    // 2 for three nodes.
    if (model)
        model->beginInsertChildren(this, 0, 2);
    addChild(page);
    addChild(items);
    addChild(grid);
    if (model)
        model->endInsertChildren();
    // These two are announced separately, with Grid as their parent, once Grid itself is part of
    // the tree.
    auto* vertical = new DPVerticalNode(docInspectorsManager, grid, model);
    auto* horizontal = new DPHorizontalNode(docInspectorsManager, grid, model);
    if (model)
        model->beginInsertChildren(grid, 0, 1);
    grid->addChild(vertical);
    grid->addChild(horizontal);
    if (model)
        model->endInsertChildren();
    // Must come before setVisualState(), which does nothing while the flag is false.
    documentAdded = true;
    setVisualState(true);
    if (docInspectorsManager->getDocumentVisibility()) {
        emit documentToolBarRequested(true);
        emit expandRequest();
    } else {
        removeDocument();
    }
    docInspectorsManager->showDocumentInspector(false);
}

// Returns at once without a document, so repeated calls do no harm. It also serves addDocument()
// as the way back after a failed start.
void DocumentNode::removeDocument()
{
    if (!documentAdded)
        return;
    // Hiding comes first, while the flag is still set and the children are still there to receive
    // the state. A document that never became visible skips it.
    if (docInspectorsManager->getDocumentVisibility())
        setVisualState(false);
    const int count = childCount();
    if (count > 0) {
        if (model)
            model->beginRemoveChildren(this, 0, count - 1);
        // Taking index 0 each time empties the list without tracking shifting positions; the
        // announced range, 0 to 2 for three children, covers them all.
        while (!childs.isEmpty())
            takeChild(0);
        if (model)
            model->endRemoveChildren();
    }
    // Cleared before the layout is reset and the tool bar and model are notified, so that those
    // who react find no document.
    documentAdded = false;
    docInspectorsManager->setDefaultLayout();
    node::itemSelected();
    emit documentToolBarRequested(false);
    somethingChanged();
}

// --- the children ---

namespace {
// Shared test of the child nodes' menu handlers; a null action counts as no match.
bool isProperties(QAction* action, const QString& text)
{
    return action && action->text() == text;
}
} // namespace

DPPageNode::DPPageNode(QSharedPointer<DocumentInspectorsManager> m, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Page"), std::move(m), parent, mod)
{
}
void DPPageNode::menuHandler(QAction* action)
{
    if (isProperties(action, propertiesMenuActionName))
        docInspectorsManager->showPageInspector(true);
}
// Selecting only switches an inspector that is already on screen; while it is hidden nothing
// happens. The menu entry has no such condition.
void DPPageNode::itemSelected()
{
    if (docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showPageInspector(false);
}

DPItemsNode::DPItemsNode(QSharedPointer<DocumentInspectorsManager> m, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Items"), std::move(m), parent, mod)
{
}
void DPItemsNode::menuHandler(QAction* action)
{
    if (isProperties(action, propertiesMenuActionName))
        docInspectorsManager->showItemsInspector(true);
}
void DPItemsNode::itemSelected()
{
    if (docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showItemsInspector(false);
}
// Goes to the manager alone: unlike the base version, it passes nothing on to child nodes.
void DPItemsNode::setVisualState(QVariant state)
{
    docInspectorsManager->setItemsVisibility(state.toBool());
}
QVariant DPItemsNode::getVisualStateBasedOnChildren()
{
    // Items switched on in a hidden document read as unchecked; the manager still keeps their own
    // setting.
    return int(docInspectorsManager->getDocumentVisibility() && docInspectorsManager->getItemsVisibility()
                   ? Qt::Checked
                   : Qt::Unchecked);
}

DPGridNode::DPGridNode(QSharedPointer<DocumentInspectorsManager> m, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Grid"), std::move(m), parent, mod)
{
}
void DPGridNode::menuHandler(QAction* action)
{
    if (isProperties(action, propertiesMenuActionName))
        docInspectorsManager->showGridInspector(true);
}
void DPGridNode::itemSelected()
{
    if (docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showGridInspector(false);
}
// Switches the grid as a whole; Vertical and Horizontal do not get the state, and the method below
// does not consult them either.
void DPGridNode::setVisualState(QVariant state)
{
    docInspectorsManager->setGridVisibility(state.toBool());
}
QVariant DPGridNode::getVisualStateBasedOnChildren()
{
    return int(docInspectorsManager->getDocumentVisibility() && docInspectorsManager->getGridVisibility()
                   ? Qt::Checked
                   : Qt::Unchecked);
}

DPVerticalNode::DPVerticalNode(QSharedPointer<DocumentInspectorsManager> m, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Vertical"), std::move(m), parent, mod)
{
}
// The menu is the base class's, with Properties as its only entry.
void DPVerticalNode::menuHandler(QAction* action)
{
    if (isProperties(action, propertiesMenuActionName))
        docInspectorsManager->showVerticalGridInspector(true);
}
void DPVerticalNode::itemSelected()
{
    if (docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showVerticalGridInspector(false);
}

DPHorizontalNode::DPHorizontalNode(QSharedPointer<DocumentInspectorsManager> m, node* parent, treeModel* mod)
    : DocPropertiesNode(tr("Horizontal"), std::move(m), parent, mod)
{
}
void DPHorizontalNode::menuHandler(QAction* action)
{
    if (isProperties(action, propertiesMenuActionName))
        docInspectorsManager->showHorizontalGridInspector(true);
}
// Like the other child nodes, and unlike the document node, this does not fall back on the base
// class's selection handling.
void DPHorizontalNode::itemSelected()
{
    if (docInspectorsManager->isPropertyInspectorWidgetVisible())
        docInspectorsManager->showHorizontalGridInspector(false);
}
