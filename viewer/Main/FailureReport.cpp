/*
 * Failures gather in m_held until a zero-delay timer, started by the first add() of a burst, calls
 * settle(), which moves them into the open box or a new one, or leaves them held for a later call.
 */
#include "Main/FailureReport.h"

#include "Widgets/PlainMessageBox.h"

#include <QTimer>

FailureReport::FailureReport(Hooks hooks, QObject* parent) : QObject(parent), m_hooks(std::move(hooks)) {}

void FailureReport::add(const QString& text)
{
    m_held << text;
    if (m_hooks.list)
        m_hooks.list(text);
    // Once the step that said it has ended: the failures of its other files join it.
    if (!std::exchange(m_settling, true))
        QTimer::singleShot(0, this, [this] {
            // Cleared first, since settle() returns at once while it is set.
            m_settling = false;
            settle();
        });
}

void FailureReport::settle()
{
    if (m_held.isEmpty() || m_settling)
        return;
    const bool busy = m_hooks.busy && m_hooks.busy();
    if (m_box && m_box->isVisible()) {
        m_inBox += std::exchange(m_held, {});
        m_box->setInformativeText(boxText(m_inBox));
        m_box->adjustSize();
        return;
    }
    // No box is open, yet one was already shown for work still running: the texts stay in m_held.
    if (m_boxOfRunningWork && busy)
        return;
    m_inBox = std::exchange(m_held, {});
    m_boxOfRunningWork = busy;
    m_box = m_hooks.box ? m_hooks.box(boxText(m_inBox)) : nullptr;
}

void FailureReport::workEnded()
{
    m_boxOfRunningWork = false;
    settle();
}

QString FailureReport::boxText(const QStringList& failures)
{
    if (failures.size() == 1)
        return failures.first();
    QString text = tr("%1 files could not be opened:").arg(failures.size());
    for (const QString& failure : failures.mid(0, kMostLines))
        text += QLatin1Char('\n') + failure;
    // With 32 failures, 30 are listed and the last line counts 2 more.
    if (failures.size() > kMostLines)
        text += QLatin1Char('\n')
            + tr("... and %1 more; the message list holds every one.").arg(failures.size() - kMostLines);
    return text;
}
