#pragma once
// The inspectors' editor factory: the variant editors plus the class-list editor
// (ClassesEditWidget) for the class-list properties of QtCustomVariantPropertyManager.
// GUI thread only.
#include "PropertyBrowser/QtVariantEditorFactory.h"

#include <QMap>

class ClassesEditWidget;

class QtCustomVariantEditorFactory : public QtVariantEditorFactory {
    Q_OBJECT
public:
    QtCustomVariantEditorFactory() = default;

protected:
    void connectPropertyManager(QtVariantPropertyManager* manager) override;
    QWidget* createEditor(QtVariantPropertyManager* manager, QtProperty* property, QWidget* parent) override;

private slots:
    void slotSetValue(const QString& value);
    void slotEditorDestroyed(QObject* object);

private:
    QMap<ClassesEditWidget*, QtProperty*> editorToProperty;
};
