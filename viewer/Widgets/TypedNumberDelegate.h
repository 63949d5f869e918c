#pragma once
// The editor of a table cell that holds a typed number: a line edit with the typed-number
// validator (TypedNumberValidator), so that the cell takes what the window's fields take and
// refuses the rest at the cell: Enter on text that is no number keeps the editor open and
// marked, and leaving it so keeps the cell's text, said on the status line and the editor's
// tool tip. The cell's text is then always a number the one reader reads, or the window's own. GUI thread only.
#include <QStyledItemDelegate>

class TypedNumberDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell's text, as the window wrote it: it reads in the window's form when kept.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
};
