#include "Widgets/QAdvancedPushButton.h"

#include <QEvent>
#include <QMouseEvent>

QAdvancedPushButton::QAdvancedPushButton(const QIcon& icon, const QString& text, QWidget* parent)
    : QPushButton(icon, text, parent)
{
    setAccessibleName(QStringLiteral("toolBarButton"));
    setAttribute(Qt::WA_Hover);
}

void QAdvancedPushButton::mousePressEvent(QMouseEvent* event)
{
    animateClick();
    const bool left = event->button() == Qt::LeftButton;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (left && mods == Qt::ShiftModifier)
        emit clickWithModifier('s');
    else if (left && mods == Qt::ControlModifier)
        emit clickWithModifier('c');
    else
        emit clickWithModifier('n');
}

void QAdvancedPushButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

bool QAdvancedPushButton::event(QEvent* e)
{
    switch (e->type()) {
    case QEvent::HoverEnter:
        if (!hoverIcon.isEmpty())
            setIcon(QIcon(hoverIcon));
        return true;
    case QEvent::HoverLeave:
        if (!defaultIcon.isEmpty())
            setIcon(QIcon(defaultIcon));
        return true;
    default:
        // The plain widget handling: the push button's own would click on release.
        return QWidget::event(e);
    }
}
