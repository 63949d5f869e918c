#pragma once
// The window's dialogs for a test that opens projects and clouds: File > Open project is
// answered with `project`, File > Open point cloud with `clouds`, every question Yes; the
// boxes shown are kept ("title|text").
#include "Main/UnattendedDialogs.h"

#include <QFileDialog>
#include <QStringList>

class ProjectAnswers : public UnattendedDialogs {
public:
    QString project;
    QStringList clouds;
    QStringList boxes;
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
};
