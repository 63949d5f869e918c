#pragma once
// Answers the hot-keys dialogs' questions from a script: records every box as
// "title|text", hands out the queued texts and file names, and runs the edit dialog with
// the queued function (none queued: the dialog is cancelled). GUI thread only.
#include "Shortcuts/IShortcutPrompts.h"
#include "Shortcuts/ShortcutEditMenu.h"

#include <QQueue>
#include <QStringList>

#include <functional>
#include <optional>

class ScriptedShortcutPrompts : public IShortcutPrompts {
public:
    void information(QWidget*, const QString& title, const QString& text) override
    {
        messages << title + "|" + text;
    }
    bool getText(QWidget*, const QString& title, const QString&, QString& text) override
    {
        questions << title;
        const std::optional<QString> answer = texts.isEmpty() ? std::nullopt : texts.dequeue();
        if (!answer)
            return false;
        text = *answer;
        return true;
    }
    QString getSaveFileName(QWidget*, const QString& caption, const QString& proposal, const QString&) override
    {
        questions << caption + "|" + proposal;
        return saveName;
    }
    QStringList getOpenFileNames(QWidget*, const QString& caption, const QString&, const QString&) override
    {
        questions << caption;
        return openNames;
    }
    bool runEditDialog(ShortcutEditMenu& dialog) override
    {
        editTitles << dialog.windowTitle();
        if (edits.isEmpty())
            return false;
        edits.dequeue()(dialog);
        return dialog.result() == QDialog::Accepted;
    }

    QStringList messages;
    QStringList questions;
    QStringList editTitles;
    QQueue<std::optional<QString>> texts;  // nothing: cancelled
    QString saveName;
    QStringList openNames;
    QQueue<std::function<void(ShortcutEditMenu&)>> edits;
};
