/*
 * Hosts browsers that belong to others: setQtAbstractPropertyBrowser hides the current one and
 * installs the next, with emptyBrowser standing in for null so that the dock has a widget after
 * the call.
 */
#include "ProjectManager/PropertyInspectors/PropertyInspectorWidget.h"

#include "PropertyBrowser/QtTreePropertyBrowser.h"

#include <algorithm>

PropertyInspectorWidget::PropertyInspectorWidget(QWidget* parent)
    : QDockWidget(parent)
    , emptyBrowser(new QtTreePropertyBrowser(this))
{
    setObjectName("PropertyInspectorWidget");
    emptyBrowser->setResizeMode(QtTreePropertyBrowser::Interactive);
    setWindowTitle(tr("Property Inspector"));
    setQtAbstractPropertyBrowser(nullptr);
}

PropertyInspectorWidget::~PropertyInspectorWidget()
{
    // Detached first, or the dock would destroy the inspector's browser with its children;
    // emptyBrowser may be the one detached, so it is deleted by hand below.
    if (QWidget* shown = widget())
        shown->setParent(nullptr);
    setWidget(nullptr);
    delete emptyBrowser;
}

void PropertyInspectorWidget::setQtAbstractPropertyBrowser(QtAbstractPropertyBrowser* browser)
{
    if (QWidget* shown = widget())
        shown->hide();
    QWidget* next = browser ? static_cast<QWidget*>(browser) : emptyBrowser;
    setWidget(next);
    next->show();
}

QSize PropertyInspectorWidget::sizeHint() const
{
    constexpr int kOpeningHeight = 420;
    const QSize hint = QDockWidget::sizeHint();
    return QSize(hint.width(), std::max(hint.height(), kOpeningHeight));
}
