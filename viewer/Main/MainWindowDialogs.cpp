#include "Main/MainWindowDialogs.h"

#include <QDialog>
#include <QMessageBox>

bool MainWindowDialogs::question(QWidget* parent, const QString& title, const QString& text, bool defaultYes)
{
    return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No,
                                 defaultYes ? QMessageBox::Yes : QMessageBox::No)
        == QMessageBox::Yes;
}

void MainWindowDialogs::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    switch (kind) {
    case MessageKind::Information:
        QMessageBox::information(parent, title, text);
        break;
    case MessageKind::Warning:
        QMessageBox::warning(parent, title, text);
        break;
    case MessageKind::Critical:
        QMessageBox::critical(parent, title, text);
        break;
    case MessageKind::Error: {
        QMessageBox box(parent);
        box.setText(title);
        box.setInformativeText(text);
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        break;
    }
    case MessageKind::Plain: {
        QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
        box.exec();
        break;
    }
    }
}

namespace {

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

bool MainWindowDialogs::ask(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText,
                            bool defaultYes)
{
    QMessageBox box(parent);
    box.setIcon(iconOf(kind));
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(defaultYes ? QMessageBox::Yes : QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void MainWindowDialogs::tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText)
{
    QMessageBox box(parent);
    box.setIcon(iconOf(kind));
    box.setText(text);
    box.setInformativeText(informativeText);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

int MainWindowDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}
