#include "Shortcuts/IShortcutPrompts.h"

#include "Shortcuts/ShortcutEditMenu.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

void ShortcutPrompts::information(QWidget* parent, const QString& title, const QString& text)
{
    QMessageBox::information(parent, title, text, QMessageBox::Ok);
}

bool ShortcutPrompts::getText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    bool ok = false;
    text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, QString(), &ok);
    return ok;
}

QString ShortcutPrompts::getSaveFileName(QWidget* parent, const QString& caption, const QString& proposal,
                                         const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, caption, proposal, filter);
}

QStringList ShortcutPrompts::getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                              const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

bool ShortcutPrompts::runEditDialog(ShortcutEditMenu& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}
