#pragma once
// The edit dialog a node kind gives for itself (node::getDelegate): it is filled from the
// node behind an index, and getData(0) ... getData(columnCount() - 1) form the list the
// node's setFullData takes. GUI thread only.
#include <QDialog>
#include <QModelIndex>
#include <QVariant>

class commonDelegate : public QDialog {
    Q_OBJECT
public:
    explicit commonDelegate(QWidget* parent = nullptr) : QDialog(parent) {}

    // The value the dialog holds for a column; invalid for a column it does not exchange.
    virtual QVariant getData(int column) = 0;
    virtual int columnCount() = 0;
    virtual void setDialogData(const QModelIndex& index) = 0;
};
