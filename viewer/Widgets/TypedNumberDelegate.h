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
    // For a cell of a whole number from `minimum` to `maximum` (a class number): what is
    // typed is written into the cell as that number's plain digits ("٣" becomes "3").
    TypedNumberDelegate(qint64 minimum, qint64 maximum, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The cell's text, as the window wrote it: it reads in the window's form when kept.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

private:
    bool m_whole = false;
    qint64 m_minimum = 0;
    qint64 m_maximum = 0;
};
