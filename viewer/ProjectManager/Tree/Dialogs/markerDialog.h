#pragma once
// The edit dialog of a marker node: name, X, Y, Z and visibility. It answers columns 0 to 2
// (name, X, visibility) although it counts five. GUI thread only.
#include "ProjectManager/Tree/commonDelegate.h"

class node;

namespace Ui {
class markerDialog;
}

class markerDialog : public commonDelegate {
    Q_OBJECT
public:
    explicit markerDialog(QWidget* parent = nullptr);
    ~markerDialog() override;

    QVariant getData(int column) override;
    int columnCount() override { return 5; }
    // Name from column 0, the button from column 2, X, Y and Z from columns 1, 2 and 3.
    void setDialogData(const QModelIndex& index) override;

    node* ownerNode = nullptr;

private:
    Ui::markerDialog* ui;
};
