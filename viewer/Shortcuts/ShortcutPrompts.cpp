/*
 * Answers the dialog's questions with real modal windows, each method passing its arguments on and
 * handing back the user's choice.
 */
#include "Shortcuts/IShortcutPrompts.h"

#include "Shortcuts/ShortcutEditMenu.h"
#include "Widgets/PlainMessageBox.h"

#include <QFileDialog>

void ShortcutPrompts::information(QWidget* parent, const QString& title, const QString& text)
{
    PlainMessageBox::run(parent, QMessageBox::Information, title, text);
}

bool ShortcutPrompts::getText(QWidget* parent, const QString& title, const QString& label, QString& text)
{
    // On cancel the caller's text is left untouched and the result is false. An empty answer that
    // was confirmed still counts as true.
    const std::optional<QString> answer = askPlainText(parent, title, label);
    if (answer)
        text = *answer;
    return answer.has_value();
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
    // Blocks until the dialog closes. The caller owns the dialog and reads its fields afterwards.
    return dialog.exec() == QDialog::Accepted;
}
