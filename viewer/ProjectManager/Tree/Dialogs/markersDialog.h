#pragma once
// The edit dialog of the markers group: name and visibility (columns 0 and 2), with a
// table and empty analysis, filter and graph choosers. GUI thread only.
#include "ProjectManager/Tree/commonDelegate.h"

class node;

namespace Ui {
class markersDialog;
}

class markersDialog : public commonDelegate {
    Q_OBJECT
public:
    explicit markersDialog(QWidget* parent = nullptr);
    ~markersDialog() override;

    QVariant getData(int column) override;
    int columnCount() override { return 2; }
    void setDialogData(const QModelIndex& index) override;

    node* ownerNode = nullptr;

private:
    Ui::markersDialog* ui;
};
