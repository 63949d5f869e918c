#include "Widgets/QLabelClickable.h"

#include <QMouseEvent>

QLabelClickable::QLabelClickable(QWidget* parent, Qt::WindowFlags)
    : ElidedLabel(parent)
{
}

void QLabelClickable::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
}

void QLabelClickable::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first press of the double click was the click: what it opened stays the one.
    event->accept();
}
