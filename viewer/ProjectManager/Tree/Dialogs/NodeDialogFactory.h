#pragma once
// Makes the node edit dialogs for the tree's nodes; installed by the services object
// (node::setDialogFactory). GUI thread only.
#include "ProjectManager/Tree/INodeDialogFactory.h"

class NodeDialogFactory : public INodeDialogFactory {
public:
    commonDelegate* create(NodeDialogKind kind, QWidget* parent) override;
};
