#pragma once
// The property inspector of one marker group: its name (shown, not editable: a typed name is
// put back at once), its line colour and whether its markers' names are shown. A change by
// the user is reported with the group's name and its values; filling it reports nothing.
// The project panel owns one and fills it from the selected group row. GUI thread only.
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"

#include <QColor>

class MarkerGroupsInspector : public PropertyInspector {
    Q_OBJECT
public:
    MarkerGroupsInspector();

    // Shows the group: its name, colour and 0 (names shown) or 1 (hidden).
    void setGroup(const QString& name, const QColor& color, bool showNames);
    void setGroupName(const QString& name);
    void setGroupColor(const QColor& color);
    void setGroupLineWidth(int) {}
    void setGroupMarkerNames(int show);
    QColor getLineColor() const;
    bool getShowNames() const;
    QString getName() const;
    QString shownGroup() const { return groupName; }
    // For tests and the panel: a value as the user would set it.
    using PropertyInspector::SetPropertyValue;

signals:
    void groupEdited(const QString& name, const QColor& color, bool showNames);

private slots:
    void ValueChangedSlot();

private:
    const QString groupNamePN;
    const QString lineColorPN;
    const QString showNameLabelPN;
    QString groupName;
    bool quiet = false;
};
