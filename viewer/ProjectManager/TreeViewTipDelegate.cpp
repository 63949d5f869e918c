/*
 * Decides when a tree row gets a tool tip and builds its HTML: helpEvent compares widths and reads
 * the row's tool-tip role, then tipText supplies the words.
 */
#include "ProjectManager/TreeViewTipDelegate.h"

#include "ProjectManager/Tree/node.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QToolTip>

QString TreeViewTipDelegate::tipText(const QModelIndex& index)
{
    auto* n = static_cast<node*>(index.internalPointer());
    if (!n)
        return QString();
    const QString text = n->hasPureName() ? n->data(node::valueCol).toString() : n->data(node::nameCol).toString();
    const QString reason = n->trouble().reason;
    if (reason.isEmpty())
        return QStringLiteral("<div>%1</div>").arg(text.toHtmlEscaped());
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name stays as
    // it is.
    return QStringLiteral("<div>%1<br>%2</div>").arg(text.toHtmlEscaped(), reason.toHtmlEscaped());
}

bool TreeViewTipDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                    const QModelIndex& index)
{
    if (!event || !view)
        return false;
    if (event->type() == QEvent::ToolTip) {
        const QRect rect = view->visualRect(index);
        const bool troubled = !index.data(Qt::ToolTipRole).toString().isEmpty();
        // A row 80 pixels wide whose text needs 120 gets a tip; at 120 or more only a troubled row
        // does.
        if (troubled || rect.width() < sizeHint(option, index).width())
            QToolTip::showText(event->globalPos(), tipText(index), view);
        return true;
    }
    if (!QStyledItemDelegate::helpEvent(event, view, option, index))
        QToolTip::hideText();
    return true;
}
