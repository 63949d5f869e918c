/*
 * Draws the check column's boxes in the middle of their cells and turns mouse and key events on
 * them into model writes. The delegate keeps no check state of its own: paint reads
 * Qt::CheckStateRole from the index, and editorEvent reads the same role and writes the toggled
 * value back through setData. Both take the box from checkBoxRect, so the area that reacts to the
 * mouse is the area that was drawn. Cells of other columns go straight to QStyledItemDelegate.
 */
#include "DisplayOptions/Dialogs/ItemDelegateClass.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace {

// An option without a widget falls back to the application's style, so sizes and drawing come from
// one style in either case.
QStyle* styleOf(const QStyleOptionViewItem& option)
{
    return option.widget ? option.widget->style() : QApplication::style();
}

} // namespace

QRect ItemDelegateClass::checkBoxRect(const QStyleOptionViewItem& option)
{
    QStyle* style = styleOf(option);
    const QSize box(style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget),
                    style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget));
    // A rectangle as wide as the decoration and a margin, centred in the cell; the box in
    // its middle.
    const int width = option.decorationSize.width() + 5;
    // For a cell 100 wide at x 0 with a 16 wide decoration, the area is 21 wide and starts at 39;
    // a box 13 wide then starts at 43.
    const QRect area(option.rect.x() + (option.rect.width() - width) / 2, option.rect.y(), width,
                     option.rect.height());
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, box, area);
}

void ItemDelegateClass::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.column() != kCheckColumn) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    // The cell's background and selection without its text and its box at the left.
    cell.text.clear();
    cell.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    QStyle* style = styleOf(option);
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, option.widget);

    // Made from the option as passed in, not from `cell`, whose text and features were changed for
    // the background.
    QStyleOptionViewItem box(option);
    box.rect = checkBoxRect(option);
    // The three check flags are cleared first, since a flag left over from the view would be
    // combined with the one set below.
    box.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    const auto state = Qt::CheckState(index.data(Qt::CheckStateRole).toInt());
    box.state |= state == Qt::Checked ? QStyle::State_On
                                      : state == Qt::PartiallyChecked ? QStyle::State_NoChange : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &box, painter, option.widget);
}

bool ItemDelegateClass::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (index.column() != kCheckColumn)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const Qt::ItemFlags flags = model->flags(index);
    // Both flags are needed: a disabled or non-checkable cell leaves the event unhandled.
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled))
        return false;
    const QVariant value = index.data(Qt::CheckStateRole);
    if (!value.isValid())
        return false;

    switch (event->type()) {
    // Only the release goes on to the toggle below; a press inside the box is consumed without
    // changing anything. A double click therefore toggles twice, once for each release.
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton || !checkBoxRect(option).contains(mouse->position().toPoint()))
            return false;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
        // Taken inside the box, so that a double click there does not start an edit.
        const auto* mouse = static_cast<QMouseEvent*>(event);
        return checkBoxRect(option).contains(mouse->position().toPoint());
    }
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
        break;
    }
    default: return false;
    }
    // A partially checked box becomes checked, and only a checked one becomes unchecked. The
    // result is that of setData, so a write the model refuses is reported as not handled.
    const auto state = Qt::CheckState(value.toInt()) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    return model->setData(index, state, Qt::CheckStateRole);
}
