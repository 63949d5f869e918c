#include "Main/StatusListModel.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QPainter>
#include <QStringListModel>
#include <QStyledItemDelegate>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A message is read whole, whatever its words: it wraps at its spaces where it can and
// anywhere inside a word wider than the list, as a long path without spaces is. The style's own
// wrapping breaks at spaces only, so such a name ran past the list's edge and was cut there.
class WholeMessageDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QMargins margins = textMargins(opt);
        const int width = std::max(availableWidth(opt) - margins.left() - margins.right(), 1);
        QTextLayout layout(opt.text, opt.font);
        const qreal height = laidOut(layout, width);
        return {width + margins.left() + margins.right(),
                int(std::ceil(height)) + margins.top() + margins.bottom()};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The row's background, selection and focus as the style draws them; the text is ours.
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);

        const QRect area = opt.rect.marginsRemoved(textMargins(opt));
        QTextLayout layout(text, opt.font);
        laidOut(layout, std::max(area.width(), 1));
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Normal
                                                                                : QPalette::Inactive;
        const QPalette::ColorRole role =
            (opt.state & QStyle::State_Selected) ? QPalette::HighlightedText : QPalette::Text;
        painter->save();
        painter->setPen(opt.palette.color(group, role));
        painter->setClipRect(opt.rect);
        layout.draw(painter, area.topLeft());
        painter->restore();
    }

private:
    static QMargins textMargins(const QStyleOptionViewItem& opt)
    {
        const QWidget* widget = opt.widget;
        const QStyle* style = widget ? widget->style() : QApplication::style();
        const int across = style->pixelMetric(QStyle::PM_FocusFrameHMargin, &opt, widget) + 1;
        const int down = style->pixelMetric(QStyle::PM_FocusFrameVMargin, &opt, widget);
        return {across, down, across, down};
    }

    // The width the list gives its rows: its viewport's, which the list lays out again when it
    // changes.
    static int availableWidth(const QStyleOptionViewItem& opt)
    {
        if (const auto* view = qobject_cast<const QAbstractItemView*>(opt.widget))
            return view->viewport()->width();
        return opt.rect.width();
    }

    // Lays `layout` out in lines of `width`, one under the other; returns their height.
    static qreal laidOut(QTextLayout& layout, int width)
    {
        QTextOption wrap;
        wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrap);
        qreal height = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        return height;
    }
};

} // namespace

StatusListModel::StatusListModel(QWidget* parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatusListModel"));
    resize(450, 300);
    setMinimumSize(450, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(6, margins.top(), 6, margins.bottom());
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A message is read whole: a long one wraps to the list's width, never cut off at its edge.
    m_list->setItemDelegate(new WholeMessageDelegate(m_list));
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    setWindowTitle(tr("Status"));
}

void StatusListModel::setMsgs(const QStringList& messages)
{
    auto* model = new QStringListModel(messages, this);
    m_list->setModel(model);
}
