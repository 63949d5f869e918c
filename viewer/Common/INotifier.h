#pragma once
// The one way the libraries tell the user something: a line on the status bar and a modal
// message box. The main window implements it with its status bar and message boxes, the
// converter with the console; tests hand a recorder (tests/support). Declared here, at the
// bottom, so that every layer can report without including a header from above.
//
// GUI thread only, unless an implementation says otherwise: worker threads keep reporting
// by signals (error(QString), processed(QString, MessageLevel)) that the GUI side forwards.
#include "Common/BaseClass.h"

#include <QString>

// The kind of a message box. Information, Warning and Critical show the text under the
// title with the matching icon. Error is the box of a failed operation: the title is its
// main line (for example "Error message") and the text its informative text. Plain is the
// text under the title without an icon.
enum class MessageKind { Information, Warning, Critical, Error, Plain };

class INotifier {
public:
    virtual ~INotifier() = default;

    // The status bar's information line (kept in its history).
    virtual void showStatus(const QString& text, MessageLevel level) = 0;
    // A modal box with an OK button, parented to the main window when it exists; returns
    // when the user has closed it.
    virtual void showMessage(MessageKind kind, const QString& title, const QString& text) = 0;
    // A file that could not be opened or converted: `text` names it and the reason. The
    // window lists the failures of one opening together in one box; by default each is a
    // box of its own.
    virtual void reportFailure(const QString& text) { showMessage(MessageKind::Error, QStringLiteral("Error message"), text); }
    // A notice the user must see: work lost, left out or refused, an operation failed, and why.
    // The message list holds it whole, the information line shows it (held against routine
    // lines) and a box of `kind` under `title` shows it: never only a line the window's width
    // cuts or the next line replaces.
    virtual void showNotice(MessageKind kind, const QString& title, const QString& text)
    {
        showStatus(text, kind == MessageKind::Critical || kind == MessageKind::Error ? mlError : mlWarning);
        showMessage(kind, title, text);
    }
};
