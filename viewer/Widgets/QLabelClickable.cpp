#include "Widgets/QLabelClickable.h"

#include <QMouseEvent>

QLabelClickable::QLabelClickable(QWidget* parent, Qt::WindowFlags)
    : ElidedLabel(parent)
{
}

void QLabelClickable::mousePressEvent(QMouseEvent*)
{
    emit clicked();
}

void QLabelClickable::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clickedDouble();
}
