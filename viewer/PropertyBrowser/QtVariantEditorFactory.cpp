/*
 * Builds an editor widget for a property according to its type, and keeps the widget and the
 * manager's value equal in both directions. A user's change goes from the widget's signal through
 * commit or commitLater to the manager's setValue; the manager's signals come back through
 * updateEditors, which reloads the property's open editors with their signals blocked. Two hashes,
 * property to editors and editor to property, serve both paths and must be changed together. A
 * manager has to be added before createEditorFor serves its properties.
 */
#include "PropertyBrowser/QtVariantEditorFactory.h"

#include "PropertyBrowser/PropertyDialogs.h"
#include "PropertyBrowser/QtVariantPropertyManager.h"
#include "PropertyBrowser/ValueButtonEditor.h"
#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>

#include <cfloat>
#include <climits>

namespace {

// Adapts the colour chooser to the QVariant form that the button editor takes; a cancelled choice
// stays nullopt.
std::optional<QVariant> chooseColor(const QVariant& current, QWidget* parent)
{
    const std::optional<QColor> c = PropertyDialogs::current().getColor(current.value<QColor>(), parent);
    return c ? std::optional<QVariant>(*c) : std::nullopt;
}

std::optional<QVariant> chooseFont(const QVariant& current, QWidget* parent)
{
    const std::optional<QFont> f = PropertyDialogs::current().getFont(current.value<QFont>(), parent);
    return f ? std::optional<QVariant>(*f) : std::nullopt;
}

} // namespace

QtVariantEditorFactory::QtVariantEditorFactory(QObject* parent) : QObject(parent) {}

void QtVariantEditorFactory::addPropertyManager(QtVariantPropertyManager* manager)
{
    // Connecting a manager twice would run each update twice.
    if (!manager || m_managers.contains(manager))
        return;
    m_managers.insert(manager);
    connect(manager, &QObject::destroyed, this,
            [this, manager] { m_managers.remove(manager); });
    connectPropertyManager(manager);
}

void QtVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager* manager)
{
    connect(manager, &QtVariantPropertyManager::propertyChanged, this,
            &QtVariantEditorFactory::updateEditors);
    // A new range or list of names reloads the open editors just as a new value does.
    connect(manager, &QtVariantPropertyManager::attributeChanged, this,
            [this](QtProperty* p) { updateEditors(p); });
    connect(manager, &QtVariantPropertyManager::propertyDestroyed, this,
            &QtVariantEditorFactory::forgetProperty);
}

QWidget* QtVariantEditorFactory::createEditorFor(QtProperty* property, QWidget* parent)
{
    QtVariantPropertyManager* manager = property ? property->propertyManager() : nullptr;
    // Null is never added to the set, so a null property ends here too.
    if (!m_managers.contains(manager))
        return nullptr;
    return createEditor(manager, property, parent);
}

QWidget* QtVariantEditorFactory::createEditor(QtVariantPropertyManager* manager, QtProperty* property,
                                              QWidget* parent)
{
    // The type picks the widget; a type outside this chain gets no editor. Each change signal is
    // connected before track() loads the first value, which is not reported back because
    // updateEditor blocks signals.
    const int type = manager->propertyType(property);
    QWidget* editor = nullptr;
    if (type == QMetaType::Int) {
        auto* box = new SpaceSpinBox(parent);
        connect(box, &QSpinBox::valueChanged, this, [this, box](int v) { commit(box, v); });
        editor = box;
    } else if (type == QMetaType::Double) {
        auto* box = new SpaceDoubleSpinBox(parent);
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, box](double v) { commit(box, v); });
        editor = box;
    } else if (type == QMetaType::QString) {
        auto* edit = new QLineEdit(parent);
        // textEdited is sent for the user's typing but not for setText.
        connect(edit, &QLineEdit::textEdited, this, [this, edit](const QString& t) { commit(edit, t); });
        editor = edit;
    } else if (type == QMetaType::Bool) {
        auto* check = new QCheckBox(parent);
        connect(check, &QCheckBox::toggled, this, [this, check](bool on) { commit(check, on); });
        editor = check;
    } else if (type == QMetaType::QColor || type == QMetaType::QFont) {
        auto* button = new ValueButtonEditor(type == QMetaType::QColor ? chooseColor : chooseFont, parent);
        connect(button, &ValueButtonEditor::valueChanged, this,
                [this, button](const QVariant& v) { commit(button, v); });
        editor = button;
    } else if (type == QtVariantPropertyManager::enumTypeId()) {
        auto* combo = new QComboBox(parent);
        // The index is committed from the event loop, so the manager's reaction runs after the
        // combo box has finished sending its signal.
        connect(combo, &QComboBox::currentIndexChanged, this, [this, combo](int i) { commitLater(combo, i); });
        editor = combo;
    } else {
        return nullptr;
    }
    track(editor, property);
    return editor;
}

void QtVariantEditorFactory::track(QWidget* editor, QtProperty* property)
{
    m_editors.insert(property, editor);
    m_editorProperty.insert(editor, property);
    // The editor's address is used only as a key. If forgetProperty came first, take() finds
    // nothing and the other hash is clean of it already.
    connect(editor, &QObject::destroyed, this, [this, editor] {
        if (QtProperty* p = m_editorProperty.take(editor))
            m_editors.remove(p, editor);
    });
    updateEditor(editor, property);
}

void QtVariantEditorFactory::commit(QWidget* editor, const QVariant& value)
{
    // An editor that outlives its property finds no entry here and writes nothing.
    if (QtProperty* p = m_editorProperty.value(editor))
        p->propertyManager()->setValue(p, value);
}

void QtVariantEditorFactory::commitLater(QWidget* editor, const QVariant& value)
{
    QtProperty* p = m_editorProperty.value(editor);
    if (!p)
        return;
    // The manager forgets a destroyed property: a stale pointer is only looked up, never used.
    const QPointer<QtVariantPropertyManager> manager = p->propertyManager();
    // Queued on this factory, so the call is dropped if the factory is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [manager, p, value] {
            if (manager)
                manager->setValue(p, value);
        },
        Qt::QueuedConnection);
}

void QtVariantEditorFactory::updateEditors(QtProperty* property)
{
    for (QWidget* editor : m_editors.values(property))
        updateEditor(editor, property);
}

// Sets range, names and value from the manager without reporting them back.
void QtVariantEditorFactory::updateEditor(QWidget* editor, const QtProperty* property) const
{
    const QtVariantPropertyManager* m = property->propertyManager();
    const QVariant v = m->value(property);
    // An attribute the manager does not have comes back invalid and takes the fallback: an int
    // without "minimum" starts at INT_MIN.
    auto attr = [&](const char* name, const QVariant& fallback) {
        const QVariant a = m->attributeValue(property, QString::fromLatin1(name));
        return a.isValid() ? a : fallback;
    };
    const QSignalBlocker block(editor);
    if (auto* box = qobject_cast<QSpinBox*>(editor)) {
        // The range is set before the value, because setValue clamps. A new spin box runs from 0
        // to 99, so a value of 150 set first would end as 99.
        box->setRange(attr("minimum", INT_MIN).toInt(), attr("maximum", INT_MAX).toInt());
        box->setSingleStep(attr("singleStep", 1).toInt());
        box->setValue(v.toInt());
    } else if (auto* dbox = qobject_cast<QDoubleSpinBox*>(editor)) {
        // Decimals come first, because range and value are rounded to them: with 2 decimals 0.126
        // would be stored as 0.13, and raising them to 3 later would not bring it back.
        dbox->setDecimals(attr("decimals", 2).toInt());
        dbox->setRange(attr("minimum", -DBL_MAX).toDouble(), attr("maximum", DBL_MAX).toDouble());
        dbox->setSingleStep(attr("singleStep", 1.0).toDouble());
        dbox->setValue(v.toDouble());
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // setText moves the cursor to the end. While the user types, the value coming back equals
        // the text, and skipping it leaves the cursor in place.
        if (edit->text() != v.toString())
            edit->setText(v.toString());
    } else if (auto* check = qobject_cast<QCheckBox*>(editor)) {
        check->setChecked(v.toBool());
    } else if (auto* button = qobject_cast<ValueButtonEditor*>(editor)) {
        button->setValue(v, m->valueText(property));
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        const QStringList names = attr("enumNames", QStringList()).toStringList();
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        // The list is refilled only when the names differ; a plain change of value just moves the
        // index.
        if (shown != names) {
            combo->clear();
            combo->addItems(names);
        }
        // The value is the position in the names: 0 shows the first.
        combo->setCurrentIndex(v.toInt());
    }
}

// The widgets themselves stay open; without their entries, commit and commitLater do nothing for
// them.
void QtVariantEditorFactory::forgetProperty(QtProperty* property)
{
    for (QWidget* editor : m_editors.values(property))
        m_editorProperty.remove(editor);
    m_editors.remove(property);
}
