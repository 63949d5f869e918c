#pragma once
// The questions and messages of the hot-keys dialogs: information boxes, the layout-name
// question, the export and import file choosers and the run of the edit dialog. The
// program uses ShortcutPrompts (Qt's boxes and dialogs); tests hand scripted answers.
// GUI thread only.
#include <QString>
#include <QStringList>

class QWidget;
class ShortcutEditMenu;

class IShortcutPrompts {
public:
    virtual ~IShortcutPrompts() = default;
    // An information box with one OK button.
    virtual void information(QWidget* parent, const QString& title, const QString& text) = 0;
    // The text typed, or nothing when cancelled.
    virtual bool getText(QWidget* parent, const QString& title, const QString& label, QString& text) = 0;
    // The chosen path; empty when cancelled.
    virtual QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposal,
                                    const QString& filter) = 0;
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                         const QString& filter) = 0;
    // Runs the edit dialog modally; true when it was accepted.
    virtual bool runEditDialog(ShortcutEditMenu& dialog) = 0;
};

// Qt's message box, input dialog and file dialogs, and exec() of the edit dialog.
class ShortcutPrompts : public IShortcutPrompts {
public:
    void information(QWidget* parent, const QString& title, const QString& text) override;
    bool getText(QWidget* parent, const QString& title, const QString& label, QString& text) override;
    QString getSaveFileName(QWidget* parent, const QString& caption, const QString& proposal,
                            const QString& filter) override;
    QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) override;
    bool runEditDialog(ShortcutEditMenu& dialog) override;
};
