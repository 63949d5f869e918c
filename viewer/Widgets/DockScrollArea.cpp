#include "Widgets/DockScrollArea.h"

#include <QDockWidget>

DockScrollArea* DockScrollArea::wrapContents(QDockWidget& dock)
{
    QWidget* contents = dock.widget();
    auto* area = new DockScrollArea(&dock);
    if (contents) {
        area->setObjectName(contents->objectName() + QStringLiteral("Scroll"));
        area->setWidget(contents);
    }
    dock.setWidget(area);
    return area;
}

DockScrollArea::DockScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
}

QSize DockScrollArea::sizeHint() const
{
    const QWidget* contents = widget();
    if (!contents)
        return QScrollArea::sizeHint();
    const int frame = 2 * frameWidth();
    return contents->sizeHint().expandedTo(contents->minimumSizeHint()).expandedTo(contents->minimumSize())
        + QSize(frame, frame);
}
