/*
 * Shows one marker group as properties and turns a user's edit into groupEdited. Values set
 * through the setters and edits made in the browser both arrive at ValueChangedSlot through the
 * base's ValueChanged; the quiet flag tells a fill by setGroup from an edit, and groupName holds
 * the name that a typed one is checked against.
 */
#include "ProjectManager/PropertyInspectors/MarkerGroupsInspector.h"

MarkerGroupsInspector::MarkerGroupsInspector()
    : groupNamePN(tr("Group name")), lineColorPN(tr("Line color")), showNameLabelPN(tr("Marker names"))
{
    browser->addProperty(propertyManager.addProperty(QMetaType::QString, groupNamePN));
    QtVariantProperty* line = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Line properties"));
    line->addSubProperty(propertyManager.addProperty(QMetaType::QColor, lineColorPN));
    QtVariantProperty* text = propertyManager.addProperty(QtVariantPropertyManager::groupTypeId(), tr("Text properties"));
    QtVariantProperty* names = propertyManager.addProperty(QtVariantPropertyManager::enumTypeId(), showNameLabelPN);
    names->setAttribute("enumNames", QStringList{tr("Show"), tr("Hide")});
    text->addSubProperty(names);
    browser->setExpanded(browser->addProperty(line), false);
    browser->setExpanded(browser->addProperty(text), false);
    InspectorFullyBuilded();
    // Connected after InspectorFullyBuilded(), so the ValueChanged it emits does not reach the
    // slot.
    connect(this, qOverload<>(&PropertyInspector::ValueChanged), this, &MarkerGroupsInspector::ValueChangedSlot);
}

void MarkerGroupsInspector::setGroup(const QString& name, const QColor& color, bool showNames)
{
    quiet = true;
    setGroupName(name);
    setGroupColor(color);
    // The value is an index into enumNames: 0 is Show, 1 is Hide.
    setGroupMarkerNames(showNames ? 0 : 1);
    quiet = false;
}

void MarkerGroupsInspector::setGroupName(const QString& name)
{
    // Stored before the property is set, because the slot can run inside SetPropertyValue and
    // would otherwise put the old name back.
    groupName = name;
    SetPropertyValue(groupNamePN, name);
}

void MarkerGroupsInspector::setGroupColor(const QColor& color) { SetPropertyValue(lineColorPN, color); }

void MarkerGroupsInspector::setGroupMarkerNames(int show) { SetPropertyValue(showNameLabelPN, show); }

QColor MarkerGroupsInspector::getLineColor() const { return GetPropertyValue(lineColorPN).value<QColor>(); }

bool MarkerGroupsInspector::getShowNames() const { return GetPropertyValue(showNameLabelPN).toInt() == 0; }

QString MarkerGroupsInspector::getName() const { return GetPropertyValue(groupNamePN).toString(); }

void MarkerGroupsInspector::ValueChangedSlot()
{
    if (quiet || groupName.isEmpty())
        return;
    if (getName() != groupName) {
        // Putting the name back changes a value too; quiet keeps that nested call from emitting a
        // second groupEdited.
        quiet = true;
        SetPropertyValue(groupNamePN, groupName);
        quiet = false;
    }
    emit groupEdited(groupName, getLineColor(), getShowNames());
}
