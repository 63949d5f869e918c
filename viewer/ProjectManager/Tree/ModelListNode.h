#pragma once
// The group of triangulated models. The model creates it and does not show it; its
// visibility follows its children. GUI thread only.
#include "ProjectManager/Tree/node.h"

class ModelListNode : public node {
    Q_OBJECT
public:
    explicit ModelListNode(node* parent = nullptr, treeModel* mod = nullptr);

    // Every child takes the state.
    virtual void setVisualState(QVariant state);
    using node::getVisualStateBasedOnChildren;

    // nameCol: the name and "(checked/children)"; visCol: the children's state.
    QVariant data(int column) override;
    bool setData(int column, const QVariant& value) override;
    // Hides the child and takes it out.
    void removeChild(int index) override;
    QMenu* createMenu(QWidget* parentWindow) override;
};
