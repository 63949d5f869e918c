#pragma once
// The project tree's item delegate: a row whose text is elided shows its whole text as a
// tool tip (a file's full path), and a row in trouble (node::trouble) shows it with the
// reason below. GUI thread only.
#include <QStyledItemDelegate>

class TreeViewTipDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The tool tip's text for a row: its full path when the node has one, else its name, and
    // the reason of its trouble on a line of its own, HTML-escaped in a <div>.
    static QString tipText(const QModelIndex& index);

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
