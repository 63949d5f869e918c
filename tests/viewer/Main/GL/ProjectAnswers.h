#pragma once
// The window's dialogs for a test that opens projects and clouds: File > Open project is
// answered with `project`, File > Open point cloud with `clouds`, every question Yes; the
// boxes shown are kept ("title|text", a box kept open with the text it first showed). With
// `keptOpen`, a box that may stay open is the real one, shown until the test closes it
// (`lastKeptOpen`), and `onKeptOpen` runs as it opens.
#include "Main/MainWindowDialogs.h"
#include "Main/UnattendedDialogs.h"
#include "Widgets/PlainMessageBox.h"

#include <QFileDialog>
#include <QPointer>
#include <QStringList>

#include <functional>

class ProjectAnswers : public UnattendedDialogs {
public:
    QString project;
    QStringList clouds;
    QStringList boxes;
    bool keptOpen = false;
    std::function<void()> onKeptOpen;
    QPointer<PlainMessageBox> lastKeptOpen;
    int exec(QDialog& dialog) override
    {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return UnattendedDialogs::exec(dialog);
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->selectFile(project);
        return QDialog::Accepted;
    }
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return clouds; }
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        boxes << title + "|" + text;
        UnattendedDialogs::message(parent, kind, title, text);
    }
    PlainMessageBox* messageKeptOpen(QWidget* parent, MessageKind kind, const QString& title,
                                     const QString& text) override
    {
        if (!keptOpen)
            return UnattendedDialogs::messageKeptOpen(parent, kind, title, text);
        boxes << title + "|" + text;
        if (onKeptOpen)
            onKeptOpen();
        lastKeptOpen = MainWindowDialogs().messageKeptOpen(parent, kind, title, text);
        return lastKeptOpen;
    }
};
