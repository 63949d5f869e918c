#pragma once
// The edit dialog of a plain node: name, visibility and the two free values x and y
// (columns 0 to 3), and a type box. GUI thread only.
#include "ProjectManager/Tree/commonDelegate.h"

class node;

namespace Ui {
class nodeDialog;
}

class nodeDialog : public commonDelegate {
    Q_OBJECT
public:
    explicit nodeDialog(QWidget* parent = nullptr);
    ~nodeDialog() override;

    // 0 name, 1 visibility, 2 x, 3 y.
    QVariant getData(int column) override;
    int columnCount() override { return 4; }
    // Name from column 0, visibility from the visibility column, x and y from the node's
    // columns 2 and 3 as integers.
    void setDialogData(const QModelIndex& index) override;

    node* ownerNode = nullptr;

private:
    Ui::nodeDialog* ui;
};
