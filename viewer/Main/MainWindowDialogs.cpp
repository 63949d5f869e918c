/*
 * Turns the window's questions and messages into PlainMessageBox calls, with iconOf choosing the
 * icon for a message kind. Questions come back as true for Yes and false for anything else. One
 * kind of message is built by hand instead of run, so that it can stay open while the user goes on
 * working.
 */
#include "Main/MainWindowDialogs.h"

#include "Widgets/PlainMessageBox.h"

#include <QDialog>

namespace {

// Error and Plain both end with no icon. With no default case, a compiler can warn when a new kind
// is added and not handled here.
QMessageBox::Icon iconOf(MessageKind kind)
{
    switch (kind) {
    case MessageKind::Information: return QMessageBox::Information;
    case MessageKind::Warning: return QMessageBox::Warning;
    case MessageKind::Critical: return QMessageBox::Critical;
    case MessageKind::Error:
    case MessageKind::Plain: break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

bool MainWindowDialogs::question(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    return PlainMessageBox::run(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                                defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

void MainWindowDialogs::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    // The box of a failed operation has no window title: its title is the main line.
    if (kind == MessageKind::Error)
        PlainMessageBox::run(parent, QMessageBox::NoIcon, QString(), title, QMessageBox::Ok, QMessageBox::NoButton,
                             text);
    else
        PlainMessageBox::run(parent, iconOf(kind), title, text);
}

PlainMessageBox* MainWindowDialogs::messageKeptOpen(QWidget* parent, MessageKind kind, const QString& title,
                                                    const QString& text)
{
    // Shown with show(), so the call returns at once while the box is still open.
    auto* box = new PlainMessageBox(parent, iconOf(kind), QString(), title, QMessageBox::Ok);
    box->setInformativeText(text);
    box->setWindowModality(Qt::NonModal);
    // The box deletes itself when closed, so a caller that keeps the returned pointer needs a
    // guarded one such as QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
    return box;
}

bool MainWindowDialogs::ask(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText,
                            bool defaultYes)
{
    return PlainMessageBox::run(parent, iconOf(kind), QString(), text, QMessageBox::Yes | QMessageBox::No,
                                defaultYes ? QMessageBox::Yes : QMessageBox::No, informativeText)
        == QMessageBox::Yes;
}

void MainWindowDialogs::tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText)
{
    PlainMessageBox::run(parent, iconOf(kind), QString(), text, QMessageBox::Ok, QMessageBox::NoButton,
                         informativeText);
}

int MainWindowDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}
