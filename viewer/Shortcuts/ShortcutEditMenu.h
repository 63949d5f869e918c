#pragma once
// The modal dialog that defines one hot key: the key combination (captured), a category, a
// command and, where the command takes one, its parameter (a choice or a free text). It
// refuses a key holding "|", a key or a command with parameter already bound, and an empty
// key. When it edits an existing hot key, that hot key is left out of the duplicate tests.
// GUI thread only.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QStringList>

class CmdShortcut;

class IHotKeyRegistry;
class IShortcutPrompts;
class QComboBox;
class QLabel;
class QLineEdit;
class ShortcutLineEdit;

class ShortcutEditMenu : public QDialog {
    Q_OBJECT
public:
    ShortcutEditMenu(const IHotKeyRegistry& registry, IShortcutPrompts& prompts, QWidget* parent = nullptr);
    ~ShortcutEditMenu() override;

    QString getShortcut() const;
    QString getCategory() const;
    QString getFunction() const;
    // The chosen value when the command offers choices, else the typed text.
    QString getParameter() const;
    // Puts the text into the key field without capture and without checks.
    void setShortcut(QString name);
    void setCategory(QString name);
    void setFunction(QString name);
    void setParameter(QString name);
    // The hot key being edited: its pair no longer counts as a duplicate of itself.
    void setEditedEntry(const QString& key, const QString& function, const QString& parameter);

    ShortcutLineEdit* keyField() const { return shortcutLine; }
    QComboBox* categoriesBox() const { return categoriesComboBox; }
    QComboBox* functionsBox() const { return functionsComboBox; }
    QComboBox* paramsBox() const { return paramsComboBox; }
    QLineEdit* paramsText() const { return paramsLineEdit; }
    QLabel* hintLabel() const { return infoLabel; }

public slots:
    void isAllowed();
    void correctShortcut();
    void fillParams(QString func);
    void fillFunctions(QString catStr);
    void done(int r) override;

private:
    void buildForm();
    static void splitCommand(const QString& command, QString& func, QString& param);
    const CmdShortcut* functionNamed(const QString& name) const;
    // The free parameter text read by its command (Command::typedParameter) and written back
    // in the form it is stored in; false, the field marked with why, when it is refused.
    bool takeTypedParameter();

    const IHotKeyRegistry& registry;
    IShortcutPrompts& prompts;
    QList<QPair<QString, QString>> shortcuts;
    QStringList functionsNames;

    ShortcutLineEdit* shortcutLine = nullptr;
    QComboBox* categoriesComboBox = nullptr;
    QComboBox* functionsComboBox = nullptr;
    QLabel* label_3 = nullptr;
    QComboBox* paramsComboBox = nullptr;
    QLineEdit* paramsLineEdit = nullptr;
    QLabel* infoLabel = nullptr;
};
