#include "Widgets/ElidedLabel.h"

#include "Widgets/PlainMessageBox.h"

#include <QResizeEvent>
#include <QShowEvent>

#include <algorithm>

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Its lines name files, hosts and layers, and markup cut in the middle would show its tags:
    // never read as rich text.
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::setWholeText(const QString& text)
{
    m_whole = QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    // A few characters: enough to see that something is said; the rest is elided.
    return {fontMetrics().averageCharWidth() * 6 + std::max(indent(), 0), QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        elide();
}

void ElidedLabel::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    // A hidden label has no width of its own yet: it holds the whole line until it is shown.
    if (!isVisible()) {
        setText(m_whole);
        return;
    }
    const int room = contentsRect().width() - std::max(indent(), 0);
    const QString shown = fontMetrics().elidedText(m_whole, Qt::ElideMiddle, std::max(room, 0));
    setText(shown);
    // A line cut to the width is read whole under the pointer.
    setToolTip(shown == m_whole ? QString() : plainToolTip(m_whole));
    update();
}
