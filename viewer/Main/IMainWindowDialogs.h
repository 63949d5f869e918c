#pragma once
// The main window's message boxes, questions and modal dialogs, behind one seam so that
// every flow of the window runs offscreen: MainWindowDialogs shows the real ones, tests
// script the answers. GUI thread only.
#include "Common/INotifier.h"

#include <QString>

class PlainMessageBox;
class QDialog;
class QWidget;

class IMainWindowDialogs {
public:
    virtual ~IMainWindowDialogs() = default;

    // A Yes/No question; true for Yes. `defaultYes` picks the button Enter presses.
    virtual bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) = 0;
    // A Yes/No question whose Yes lets the window connect to a host that a file named (a
    // project's server connection or WMS source); No is the button Enter presses. A run
    // nobody watches answers No: nothing connects on behalf of a file unless the user said so.
    virtual bool allowConnection(QWidget* parent, const QString& title, const QString& text)
    {
        return question(parent, title, text, false);
    }
    // A box with an OK button (INotifier's kinds: Error shows `title` as the main line and
    // `text` as its informative text).
    virtual void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // A box with an OK button that does not hold the window, `title` its main line and `text`
    // under it, for a list that grows while the work it belongs with goes on behind it (the
    // failures of an opening whose conversions run). Returns the box, whose informative text
    // the caller replaces while the user has not closed it; null where no box stays open (by
    // default the text is a message() box, and nothing stays).
    virtual PlainMessageBox* messageKeptOpen(QWidget* parent, MessageKind kind, const QString& title,
                                             const QString& text)
    {
        message(parent, kind, title, text);
        return nullptr;
    }
    // A box with a main text, an informative text under it and the icon of `kind`, asking
    // Yes or No; true for Yes.
    virtual bool ask(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText,
                     bool defaultYes) = 0;
    // The same box with an OK button only.
    virtual void tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText) = 0;
    // Runs a dialog modally and returns its result. File dialogs come this way too: the
    // caller reads the chosen files from the dialog once it was accepted.
    virtual int exec(QDialog& dialog) = 0;
};
