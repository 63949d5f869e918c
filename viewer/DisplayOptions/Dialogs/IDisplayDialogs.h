#pragma once
// The colour, file, directory, question and message dialogs of the display docks and the
// settings dialogs, so that their flows run offscreen in tests. DisplayDialogs shows the
// real ones. GUI thread only.
#include "Common/INotifier.h"

#include <QColor>
#include <QString>

class QDialog;
class QWidget;

class IDisplayDialogs {
public:
    virtual ~IDisplayDialogs() = default;
    // The colour chosen; an invalid colour when the dialog was cancelled.
    virtual QColor chooseColor(QWidget* parent, const QColor& initial, bool withAlpha) = 0;
    // An existing file; empty when cancelled.
    virtual QString openFile(QWidget* parent, const QString& title, const QString& directory,
                             const QString& filter) = 0;
    // A file to write (`suffix` added to a name without one); empty when cancelled.
    virtual QString saveFile(QWidget* parent, const QString& title, const QString& directory,
                             const QString& filter, const QString& suffix) = 0;
    // A directory; empty when cancelled.
    virtual QString chooseDirectory(QWidget* parent, const QString& title, const QString& directory) = 0;
    // A warning with Yes and No; true for Yes.
    virtual bool askYesNo(QWidget* parent, const QString& title, const QString& text) = 0;
    virtual void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // Runs a modal dialog; its result.
    virtual int exec(QDialog& dialog) = 0;
};

class DisplayDialogs : public IDisplayDialogs {
public:
    QColor chooseColor(QWidget* parent, const QColor& initial, bool withAlpha) override;
    QString openFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter) override;
    QString saveFile(QWidget* parent, const QString& title, const QString& directory, const QString& filter,
                     const QString& suffix) override;
    QString chooseDirectory(QWidget* parent, const QString& title, const QString& directory) override;
    bool askYesNo(QWidget* parent, const QString& title, const QString& text) override;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    int exec(QDialog& dialog) override;
};
