/*
 * Keeps status lines and message boxes in two separate lists, so their order relative to each
 * other is not recorded.
 */
#include "support/RecordingNotifier.h"

void RecordingNotifier::showStatus(const QString& text, MessageLevel level)
{
    statuses.append({text, level});
}

void RecordingNotifier::showMessage(MessageKind kind, const QString& title, const QString& text)
{
    messages.append({kind, title, text});
    // The box is stored first, so the callback already finds it in messages. The reference it gets
    // points into that list, so clearing or appending there can invalidate it.
    if (onMessage)
        onMessage(messages.last());
}

bool RecordingNotifier::hasStatus(const QString& text, MessageLevel level) const
{
    for (const Status& s : statuses)
        if (s.text == text && s.level == level)
            return true;
    return false;
}

QStringList RecordingNotifier::statusTexts() const
{
    QStringList texts;
    for (const Status& s : statuses)
        texts << s.text;
    return texts;
}

QStringList RecordingNotifier::messageTexts() const
{
    QStringList texts;
    for (const Message& m : messages)
        texts << m.title + "|" + m.text;
    return texts;
}

void RecordingNotifier::clear()
{
    statuses.clear();
    messages.clear();
}
