#include "Common/QtMessageHold.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>

namespace {
// Qt's threads (its display's event queue, D-Bus) say things while a hold is in force, and a
// message can reach the handler just as the hold ends: one mutex guards the hold and its list.
QMutex g_mutex;
QtMessageHold* g_hold = nullptr;       // the one hold in force
QtMessageHandler g_before = nullptr;   // what the hold put aside; kept for a message that comes late

void sayBefore(QtMessageHandler before, QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (before)
        before(type, context, text);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
}
} // namespace

QtMessageHold::QtMessageHold(FatalHandler onFatal) : m_onFatal(std::move(onFatal))
{
    QMutexLocker locker(&g_mutex);
    g_hold = this;
    g_before = qInstallMessageHandler(&QtMessageHold::hold);
}

QtMessageHold::~QtMessageHold()
{
    QList<Held> held;
    QtMessageHandler before = nullptr;
    {
        QMutexLocker locker(&g_mutex);
        qInstallMessageHandler(g_before);
        g_hold = nullptr;
        before = g_before;
        held.swap(m_held);
    }
    // Said outside the lock: the handler before may itself say something.
    for (const Held& m : std::as_const(held)) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        sayBefore(before, m.type, context, m.text);
    }
}

bool QtMessageHold::take(const QString& text)
{
    QMutexLocker locker(&g_mutex);
    const qsizetype before = m_held.size();
    m_held.removeIf([&](const Held& m) { return m.text.contains(text); });
    return m_held.size() != before;
}

QList<QtMessageHold::Message> QtMessageHold::held() const
{
    QMutexLocker locker(&g_mutex);
    return heldLocked();
}

QList<QtMessageHold::Message> QtMessageHold::heldLocked() const
{
    QList<Message> said;
    said.reserve(m_held.size());
    for (const Held& m : m_held)
        said.append({m.type, QString::fromLatin1(m.category), m.text});
    return said;
}

void QtMessageHold::dropAll()
{
    QMutexLocker locker(&g_mutex);
    m_held.clear();
}

void QtMessageHold::hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QMutexLocker locker(&g_mutex);
    QtMessageHold* self = g_hold;
    const QtMessageHandler before = g_before;
    if (self && type != QtFatalMsg) {
        self->m_held.append({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    FatalHandler onFatal;
    QList<Message> said;
    if (self && self->m_onFatal) {
        onFatal = self->m_onFatal;
        said = self->heldLocked();
    }
    locker.unlock();
    if (onFatal)
        onFatal(said, text);
    // A fatal message is said at once (the program ends after it), and so is one that
    // reached this handler just as the hold ended.
    sayBefore(before, type, context, text);
}
