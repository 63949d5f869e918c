/*
 * Declares the implementation of IMainWindowDialogs that puts real boxes on the screen. The window
 * can hold it through the interface, and it has no data of its own, so calls do not depend on one
 * another or on their order.
 */
#pragma once
// The main window's boxes and dialogs as the user sees them. GUI thread only.
#include "Main/IMainWindowDialogs.h"

class MainWindowDialogs : public IMainWindowDialogs {
public:
    bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) override;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    PlainMessageBox* messageKeptOpen(QWidget* parent, MessageKind kind, const QString& title,
                                     const QString& text) override;
    bool ask(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText,
             bool defaultYes) override;
    void tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText) override;
    int exec(QDialog& dialog) override;
};
