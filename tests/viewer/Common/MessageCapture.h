#pragma once
// Collects the Qt messages of one scope instead of printing them. The messages may come
// from any thread; one capture at a time.
#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

class MessageCapture {
public:
    MessageCapture()
    {
        taken();
        previous = qInstallMessageHandler(&MessageCapture::handle);
    }
    ~MessageCapture()
    {
        qInstallMessageHandler(previous);
        taken();
    }
    MessageCapture(const MessageCapture&) = delete;
    MessageCapture& operator=(const MessageCapture&) = delete;

    // Every message so far.
    QStringList seen() const
    {
        QMutexLocker locker(&mutex);
        return messages;
    }
    // The messages since the last take.
    QStringList taken()
    {
        QMutexLocker locker(&mutex);
        QStringList result = messages;
        messages.clear();
        return result;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& msg)
    {
        QMutexLocker locker(&mutex);
        messages.append(msg);
    }
    static inline QMutex mutex;
    static inline QStringList messages;
    QtMessageHandler previous = nullptr;
};
