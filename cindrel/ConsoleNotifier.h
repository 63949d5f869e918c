#pragma once
// The notifier of a console program: status lines and message boxes become lines on
// standard error (through Qt's message channel), a box as its title and text on one line.
// Thread-safe: the converter's writers use it from their own threads.
#include "Common/INotifier.h"

#include <QDebug>

class ConsoleNotifier : public INotifier {
public:
    void showStatus(const QString& text, MessageLevel level) override
    {
        if (level == mlError || level == mlWarning)
            qWarning().noquote() << text;
        else
            qInfo().noquote() << text;
    }
    void showMessage(MessageKind, const QString& title, const QString& text) override
    {
        qWarning().noquote() << title + QLatin1String(" ") + text;
    }
    // The console has one channel: the notice is said once.
    void showNotice(MessageKind kind, const QString& title, const QString& text) override
    {
        showMessage(kind, title, text);
    }
};
