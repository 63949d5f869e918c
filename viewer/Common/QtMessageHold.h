#pragma once
// Holds Qt's messages for a while instead of writing them: start-up keeps what Qt says while
// it connects to the display, and a probe takes the one warning it looks for. When the hold
// ends, the messages still held go on, in their order, to the handler installed before it. A
// fatal message goes to the hold's fatal function (meant not to return) with the messages
// held until then, among which Qt may have said why it gives up; without a fatal function it
// goes on as usual. One hold at a time; other threads may say things meanwhile (their
// messages are held too).
#include <QList>
#include <QString>
#include <QtGlobal>

#include <functional>

class QtMessageHold {
public:
    // A message held: its kind, its logging category ("default" for Qt's plain qWarning and
    // the like, empty where none was given) and its text.
    struct Message {
        QtMsgType type;
        QString category;
        QString text;
    };
    using FatalHandler = std::function<void(const QList<Message>& held, const QString& fatalText)>;

    explicit QtMessageHold(FatalHandler onFatal = {});
    ~QtMessageHold();
    QtMessageHold(const QtMessageHold&) = delete;
    QtMessageHold& operator=(const QtMessageHold&) = delete;

    // Drops the held messages whose text contains `text`; true when there was one.
    bool take(const QString& text);
    // The messages held now, in the order they came.
    QList<Message> held() const;
    // Drops every message held: what they say was said otherwise.
    void dropAll();

private:
    struct Held {
        QtMsgType type;
        QByteArray file, function, category;
        int line;
        QString text;
    };
    static void hold(QtMsgType type, const QMessageLogContext& context, const QString& text);
    QList<Message> heldLocked() const; // with the hold's mutex locked

    FatalHandler m_onFatal;
    QList<Held> m_held; // guarded by the hold's mutex
};
