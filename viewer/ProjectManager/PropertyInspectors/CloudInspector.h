#pragma once
// The property inspector of the selected point clouds and server downloads, all together:
// their dedicated colour, where their cache lives, their total point count (64-bit, shown
// in digit groups), their joint box in world coordinates, and in which of the four views
// they are shown. The colour and the view switches are editable; the panel applies them.
// A value shared by all clouds is shown, a mixed one is empty. GUI thread only.
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QString>

enum CloudViewState { CVS_ON, CVS_OFF, CVS_UNDEFINED };
enum MemoryLocation { ML_UNDEFINED, ML_HDD, ML_RAM };

class CloudInspector : public PropertyInspector {
    Q_OBJECT
public:
    CloudInspector();
    ~CloudInspector() override;

    void setCloudNames(const QList<QString>& names);
    void setLocation(MemoryLocation location);
    void setColorClassesCount(int count) { colorClassesCount = count; }
    void setTotalPointsCount(quint64 count);
    void setBBoxValues(double XMin, double XMax, double YMin, double YMax, double ZMin, double ZMax);
    // Without raising ValueChanged(); an undefined view shows an empty third name.
    void setViewsStates(const QMap<int, CloudViewState>& states);

    QList<QString> getCloudNames() const { return cloudNames; }
    // The colour to give every shown cloud; invalid when they differ and the user left it.
    QColor getDedicatedColor() const;
    QMap<int, CloudViewState> getViewsStates() const;
    void setDefaultParameters();

    // The values as shown, by display name (for the panel's tests and the layouts).
    QVariant value(const QString& propertyName) const { return GetPropertyValue(propertyName); }
    void setValue(const QString& propertyName, const QVariant& v) { SetPropertyValue(propertyName, v); }

private slots:
    void ValueChangedSlot();

private:
    void checkIfCloudsGotSameColorId();
    void setDedicatedColorValue();
    void connectManager(bool on);

    QList<QString> cloudNames;
    bool cloudsGotSameColor = true;
    int colorClassesCount = 0;
    QtVariantProperty* dedicatedColorProperty = nullptr;
    QtVariantProperty* viewProperty[4] = {};
    QString colorIndexPN, memLocationPN, totalPointsPN, XMinPN, XMaxPN, YMinPN, YMaxPN, ZMinPN, ZMaxPN;
    QString viewPN[4];
};
