#pragma once
// Makes the node edit dialogs, which live in a widget target above the tree. The services
// object installs the factory (node::setDialogFactory). GUI thread only.
class QWidget;
class commonDelegate;

enum class NodeDialogKind { Node, Entries, Entry, Src, SrcList, Marker, Markers };

class INodeDialogFactory {
public:
    virtual ~INodeDialogFactory() = default;
    virtual commonDelegate* create(NodeDialogKind kind, QWidget* parent) = 0;
};
