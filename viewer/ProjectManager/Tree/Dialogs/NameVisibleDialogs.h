#pragma once
// The edit dialogs that exchange a node's name (column 0) and visibility (column 2): those
// of the file groups and files, and of the WMS group and sources. Each is its own designer
// form; they share the exchange. getData(1) is invalid. GUI thread only.
#include "ProjectManager/Tree/commonDelegate.h"

class QAbstractButton;
class QLineEdit;
class node;

namespace Ui {
class entriesDialog;
class entryDialog;
class srcDialog;
class srcListDialog;
}

class NameVisibleDialog : public commonDelegate {
    Q_OBJECT
public:
    QVariant getData(int column) override;
    int columnCount() override { return 2; }
    // Fills name and button from the node behind the index, and keeps the node.
    void setDialogData(const QModelIndex& index) override;

    node* ownerNode = nullptr;

protected:
    explicit NameVisibleDialog(QWidget* parent) : commonDelegate(parent) {}
    void bindWidgets(QLineEdit* name, QAbstractButton* visible);

private:
    QLineEdit* m_name = nullptr;
    QAbstractButton* m_visible = nullptr;
};

class entriesDialog : public NameVisibleDialog {
    Q_OBJECT
public:
    explicit entriesDialog(QWidget* parent = nullptr);
    ~entriesDialog() override;

private:
    Ui::entriesDialog* ui;
};

class entryDialog : public NameVisibleDialog {
    Q_OBJECT
public:
    explicit entryDialog(QWidget* parent = nullptr);
    ~entryDialog() override;

private:
    Ui::entryDialog* ui;
};

class srcDialog : public NameVisibleDialog {
    Q_OBJECT
public:
    explicit srcDialog(QWidget* parent = nullptr);
    ~srcDialog() override;

private:
    Ui::srcDialog* ui;
};

class srcListDialog : public NameVisibleDialog {
    Q_OBJECT
public:
    explicit srcListDialog(QWidget* parent = nullptr);
    ~srcListDialog() override;

private:
    Ui::srcListDialog* ui;
};
