/*
 * Lets a test drive the real classification dock without a window or a user. DockStage fills the
 * class names, builds the dock over a temporary folder and hands it the scripted dialogs. What the
 * dock asks or reports is recorded there as text joined by "|", and its questions get the answers
 * the test set beforehand. Answers must be in place before the slot that asks is called.
 */
#pragma once
// The classification dock on its own: a colour scheme of named classes, a layouts folder of
// the test's own, and scripted boxes and questions.
#include "ClassificationDock/ClassOperationDialog.h"
#include "ClassificationDock/IClassificationDockDialogs.h"

#include <QDir>
#include <QFile>
#include <QQueue>
#include <QTemporaryDir>

#include <memory>

// Layout names and ranges are queues: each question takes one answer, and an empty queue means
// cancelled. The two file answers stay until changed. The recorded lists keep growing until a test
// clears them.
class ScriptedDockDialogs : public IClassificationDockDialogs {
public:
    void information(const QString& title, const QString& text) override { messages << title + "|" + text; }
    std::optional<QString> askLayoutName(const QString& title, const QString& label) override
    {
        questions << title + "|" + label;
        if (names.isEmpty())
            return std::nullopt;
        return names.takeFirst();
    }
    std::optional<QPair<QString, QString>> askRange(const QString& title, const QString& from, const QString& to) override
    {
        questions << QStringLiteral("%1|%2|%3").arg(title, from, to);
        if (ranges.isEmpty())
            return std::nullopt;
        return ranges.takeFirst();
    }
    QString saveFileName(const QString& title, const QString& proposal, const QString& filter) override
    {
        questions << QStringLiteral("%1|%2|%3").arg(title, proposal, filter);
        return saveAnswer;
    }
    QStringList openFileNames(const QString& title, const QString& folder, const QString& filter) override
    {
        questions << QStringLiteral("%1|%2|%3").arg(title, folder, filter);
        return openAnswer;
    }

    QStringList messages;
    QStringList questions;
    QList<QString> names; // empty: cancelled
    QList<QPair<QString, QString>> ranges;
    QString saveAnswer;
    QStringList openAnswer;
};

// The dock reads the names through a function that captures this stage, so the stage must stay
// where it is while the dock lives.
struct DockStage {
    explicit DockStage(int classes = 256)
    {
        for (int i = 0; i < classes; ++i)
            names << QStringLiteral("c%1").arg(i);
        make();
    }
    // Called again, it acts like a restart: a new dock over the same folder and the present names.
    // The old dock is destroyed after the new one is built.
    void make()
    {
        dock = std::make_unique<ClassOperationDialog>(nullptr, folder(), [this] { return names; }, dialogs);
    }
    QString folder() const { return dir.filePath(QStringLiteral("Layouts/ClassificationSettings")); }
    QString file(const QString& name) const { return QDir(folder()).filePath(name + ".dat"); }
    // A file that cannot be opened reads as empty, just like one with no bytes.
    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Replaces the whole content and leaves the selector alone; a test refreshes the dock to have
    // a new file listed.
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(file(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QStringList labels(QListWidget* list) const;
    QStringList states(QListWidget* list) const; // "label=1" / "label=0"

    QTemporaryDir dir;
    QStringList names;
    ScriptedDockDialogs dialogs;
    // Declared last so that it is destroyed first, while the dialogs, names and folder it works
    // with still exist.
    std::unique_ptr<ClassOperationDialog> dock;
};

#include <QListWidget>

inline QStringList DockStage::labels(QListWidget* list) const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Shortens each label to its class number: " 2 :: c2" is trimmed and cut at the first space,
// giving "2=1" when ticked.
inline QStringList DockStage::states(QListWidget* list) const
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text().trimmed().section(' ', 0, 0) + (list->item(i)->checkState() == Qt::Checked ? "=1" : "=0");
    return out;
}
