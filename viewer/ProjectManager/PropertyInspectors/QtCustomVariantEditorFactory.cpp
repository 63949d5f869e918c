/*
 * Creates the class-list editor for class-list properties and leaves other types to the base
 * factory. editorToProperty links an open class editor to its property: createEditor fills it,
 * slotSetValue uses it to write an edit back, and an entry goes when either the editor or the
 * property is destroyed.
 */
#include "ProjectManager/PropertyInspectors/QtCustomVariantEditorFactory.h"

#include "ProjectManager/PropertyInspectors/ClassesEditWidget.h"
#include "ProjectManager/PropertyInspectors/QtCustomVariantPropertyManager.h"

void QtCustomVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager* manager)
{
    QtVariantEditorFactory::connectPropertyManager(manager);
    // An editor still open on a destroyed property no longer writes anywhere.
    connect(manager, &QtVariantPropertyManager::propertyDestroyed, this, [this](QtProperty* property) {
        // Several editors may show one property, so the whole map is scanned; erase() returns the
        // next entry, which keeps the iterator valid.
        for (auto it = editorToProperty.begin(); it != editorToProperty.end();)
            it = it.value() == property ? editorToProperty.erase(it) : std::next(it);
    });
}

QWidget* QtCustomVariantEditorFactory::createEditor(QtVariantPropertyManager* manager,
                                                    QtProperty* property, QWidget* parent)
{
    if (manager->propertyType(property) != QtCustomVariantPropertyManager::classesTypeId())
        return QtVariantEditorFactory::createEditor(manager, property, parent);
    auto* editor = new ClassesEditWidget(manager->attributeValue(property, "single").toBool(), parent);
    // Range and value are filled in before the signals are connected, so opening an editor does
    // not write back to the property.
    editor->setRange(manager->attributeValue(property, "range").toString());
    editor->setValue(manager->value(property).toString());
    editorToProperty.insert(editor, property);
    connect(editor, &ClassesEditWidget::valueChanged, this, &QtCustomVariantEditorFactory::slotSetValue);
    connect(editor, &QObject::destroyed, this, &QtCustomVariantEditorFactory::slotEditorDestroyed);
    return editor;
}

// Written into the property's own manager, whichever manager was handed over last.
void QtCustomVariantEditorFactory::slotSetValue(const QString& value)
{
    auto* editor = qobject_cast<ClassesEditWidget*>(sender());
    // The lookup gives null for an editor whose property was destroyed, and the edit is then
    // dropped.
    if (QtProperty* property = editorToProperty.value(editor))
        property->propertyManager()->setValue(property, value);
}

void QtCustomVariantEditorFactory::slotEditorDestroyed(QObject* object)
{
    // The widget part is already gone: find the editor by its address.
    for (auto it = editorToProperty.begin(); it != editorToProperty.end(); ++it) {
        if (static_cast<QObject*>(it.key()) == object) {
            editorToProperty.erase(it);
            return;
        }
    }
}
