#pragma once
// Makes the editors of the variant manager's value types for a property browser: spin
// boxes for numbers (doubles with blanks between digit groups), a line edit, a check box, a
// combo box for enumerations, and a text with a "..." button for colours and fonts. An
// editor writes each change into its manager at once and follows the manager's changes
// while it is open. Subclasses add editors for value types of their own. GUI thread only.
#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>

class QWidget;
class QtProperty;
class QtVariantPropertyManager;

class QtVariantEditorFactory : public QObject {
    Q_OBJECT
public:
    explicit QtVariantEditorFactory(QObject* parent = nullptr);

    // The browser hands over each manager whose properties this factory edits.
    void addPropertyManager(QtVariantPropertyManager* manager);
    bool editsManager(QtVariantPropertyManager* manager) const { return m_managers.contains(manager); }
    // An editor for the property; null when its manager was not handed over or its type has
    // no editor (groups).
    QWidget* createEditorFor(QtProperty* property, QWidget* parent);

protected:
    virtual void connectPropertyManager(QtVariantPropertyManager* manager);
    virtual QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent);

private:
    void track(QWidget* editor, QtProperty* property);
    void updateEditor(QWidget* editor, const QtProperty* property) const;
    void updateEditors(QtProperty* property);
    void commit(QWidget* editor, const QVariant& value);
    // The same once the editor's own signal has returned: for choices whose consequences
    // (a dialog, new entries, another inspector) may close and delete the editor itself.
    void commitLater(QWidget* editor, const QVariant& value);
    void forgetProperty(QtProperty* property);

    QSet<QtVariantPropertyManager*> m_managers;
    QMultiHash<QtProperty*, QWidget*> m_editors;
    QHash<QWidget*, QtProperty*> m_editorProperty;
};
