#pragma once
// The main window's message boxes, questions and modal dialogs, behind one seam so that
// every flow of the window runs offscreen: MainWindowDialogs shows the real ones, tests
// script the answers. GUI thread only.
#include "Common/INotifier.h"

#include <QString>

class QDialog;
class QWidget;

class IMainWindowDialogs {
public:
    virtual ~IMainWindowDialogs() = default;

    // A Yes/No question; true for Yes. `defaultYes` picks the button Enter presses.
    virtual bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) = 0;
    // A box with an OK button (INotifier's kinds: Error shows `title` as the main line and
    // `text` as its informative text).
    virtual void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // Runs a dialog modally and returns its result.
    virtual int exec(QDialog& dialog) = 0;
};
