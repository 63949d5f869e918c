#pragma once
// The class table's delegate: the check boxes of its "Visible" column are drawn centred
// in their cells and toggled by a mouse release inside the box or by Space or Select. Other
// columns are drawn and edited as usual. GUI thread only.
#include <QStyledItemDelegate>

class ItemDelegateClass : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kCheckColumn = 3;

    explicit ItemDelegateClass(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the check box of a cell of the check column is drawn.
    static QRect checkBoxRect(const QStyleOptionViewItem& option);
};
