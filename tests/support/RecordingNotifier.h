#pragma once
// Stands in for the main window's status bar and message boxes: records every status line
// and box, and answers every box at once. GUI thread only, like the notifier it fakes.
#include "Common/INotifier.h"

#include <QList>
#include <QStringList>

#include <functional>

class RecordingNotifier : public INotifier {
public:
    struct Status {
        QString text;
        MessageLevel level;
    };
    struct Message {
        MessageKind kind;
        QString title;
        QString text;
    };

    void showStatus(const QString& text, MessageLevel level) override;
    void showMessage(MessageKind kind, const QString& title, const QString& text) override;

    bool hasStatus(const QString& text, MessageLevel level) const;
    // The status texts, and the boxes as "title|text", in order.
    QStringList statusTexts() const;
    QStringList messageTexts() const;
    void clear();

    QList<Status> statuses;
    QList<Message> messages;
    // Runs after each box is recorded (a test that waits for one, or answers it).
    std::function<void(const Message&)> onMessage;
};
