#include "Common/QtMessageHold.h"

#include <algorithm>
#include <cstdio>

namespace {
QtMessageHold* g_hold = nullptr; // the one hold in force
} // namespace

QtMessageHold::QtMessageHold(FatalHandler onFatal) : m_onFatal(std::move(onFatal))
{
    g_hold = this;
    m_before = qInstallMessageHandler(&QtMessageHold::hold);
}

QtMessageHold::~QtMessageHold()
{
    qInstallMessageHandler(m_before);
    g_hold = nullptr;
    for (const Held& m : std::as_const(m_held)) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? nullptr : m.category.constData());
        if (m_before)
            m_before(m.type, context, m.text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(m.type, context, m.text)));
    }
}

bool QtMessageHold::take(const QString& text)
{
    const qsizetype before = m_held.size();
    m_held.removeIf([&](const Held& m) { return m.text.contains(text); });
    return m_held.size() != before;
}

void QtMessageHold::hold(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    QtMessageHold& self = *g_hold;
    if (type == QtFatalMsg && self.m_onFatal) {
        const auto warning = std::find_if(self.m_held.cbegin(), self.m_held.cend(),
                                          [](const Held& m) { return m.type != QtDebugMsg && m.type != QtInfoMsg; });
        self.m_onFatal(warning != self.m_held.cend() ? warning->text : QString(), text);
    }
    if (type == QtFatalMsg) {
        // Said at once: the program ends after this.
        if (self.m_before)
            self.m_before(type, context, text);
        else
            std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, text)));
        return;
    }
    self.m_held.append({type, context.file, context.function, context.category, context.line, text});
}
