/*
 * Implements a tree node whose check state is never stored: reading the visibility column computes
 * it from the children, and writing it passes the value down to them and then notifies the model.
 * Subclasses change the behaviour by overriding the two visual state methods and the menu handler,
 * which data(), setData() and createMenu() reach through virtual calls.
 */
#include "ProjectManager/DocPropertiesNodes/DocPropertiesNode.h"

#include "ProjectManager/DocumentInspectorsManager.h"
#include "ProjectManager/Tree/treeModel.h"

#include <QMenu>

DocPropertiesNode::DocPropertiesNode(const QString& name, QSharedPointer<DocumentInspectorsManager> manager,
                                     node* parent, treeModel* model)
    : node(name, parent, model), docInspectorsManager(std::move(manager)), propertiesMenuActionName(tr("Properties"))
{
}

QVariant DocPropertiesNode::data(int column)
{
    if (column == nameCol)
        return name;
    if (column == visCol && isCheckable())
        return getVisualStateBasedOnChildren().toInt();
    return {};
}

bool DocPropertiesNode::setData(int column, const QVariant& value)
{
    switch (column) {
    case nameCol:
        name = value.toString();
        return true;
    case visCol:
        // Still reported as accepted, though nothing changes; only an unknown column gives false.
        if (!isCheckable())
            return true;
        // Children take the state first, so that whoever reads this node after the notice computes
        // the new value.
        setVisualState(value);
        if (model)
            model->reportChildrenChanged(this);
        return true;
    case valueCol:
        return true;
    default:
        return false;
    }
}

QMenu* DocPropertiesNode::createMenu(QWidget* parentWindow)
{
    auto* menu = new QMenu(parentWindow);
    menu->addAction(propertiesMenuActionName);
    connect(menu, &QMenu::triggered, this, &DocPropertiesNode::menuHandler);
    return menu;
}

void DocPropertiesNode::menuHandler(QAction*) {}

void DocPropertiesNode::setVisualState(QVariant state)
{
    for (node* child : std::as_const(childs))
        child->setData(visCol, state);
}

QVariant DocPropertiesNode::getVisualStateBasedOnChildren()
{
    bool checked = false, unchecked = false;
    for (node* child : std::as_const(childs)) {
        auto* doc = qobject_cast<DocPropertiesNode*>(child);
        // Only document nodes can opt out of the count; a child of another type takes part.
        if (doc && !doc->isCheckable())
            continue;
        const int state = child->data(visCol).toInt();
        if (state == Qt::PartiallyChecked)
            return int(Qt::PartiallyChecked);
        (state != Qt::Unchecked ? checked : unchecked) = true;
        if (checked && unchecked)
            return int(Qt::PartiallyChecked);
    }
    return int(checked ? Qt::Checked : Qt::Unchecked);
}
