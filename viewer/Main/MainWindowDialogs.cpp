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
    }
}

int MainWindowDialogs::exec(QDialog& dialog)
{
    return dialog.exec();
}
