#pragma once
// The placement dialogs of the marker tools, shown beside the views while a tool places
// markers: the point dialog (name, group and the coordinates of the point under the
// pointer), the shape dialog for lines and shapes, the circle dialog and the relative-Z
// dialog (the height difference being measured, the group and the decimals of the names).
// The naming dialogs propose a name and, after each placed marker, the next one: the point
// dialog continues the number at the end of the name shown (Pole12, Pole13), the others
// count per kind; a fixed name is proposed again and again. GUI thread only.
#include "FunctionStack/FunctionParams.h"
#include "Markers/Dialogs/MarkerToolDialog.h"

#include <functional>

class QLineEdit;
class QSpinBox;

// A dialog that proposes names; the name field and the fixed-name mode.
class MarkerNamingDialog : public MarkerToolDialog, public IMarkerNameChoice {
    Q_OBJECT
public:
    QString getGroupName() const override { return MarkerToolDialog::getGroupName(); }
    QString getMarkerName() const override;
    // With `use`, the field shows `name` and every later proposal is `name` again; without,
    // the field shows the counted name for the current count, which does not advance.
    void setFixedName(bool use, const QString& name);
    QLineEdit* nameEdit() const { return markerName; }

protected:
    MarkerNamingDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent);
    // The name for the current count.
    virtual QString countedName() const = 0;
    // "Name:" and the name field in row 0, the group in row 1.
    void addNameAndGroupRows(QGridLayout* layout, const char* groupLabelObjectName);

    QLineEdit* markerName = nullptr;
    bool useFixedName = false;
    QString fixedName;
};

class PointMarkerDialog : public MarkerNamingDialog {
    Q_OBJECT
public:
    PointMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent = nullptr);
    // The number at the end of the name shown, plus one, of any length and its width kept
    // (Marker1 → Marker2, Pole007 → Pole008, Tree7a → Tree7a1, 99 → 100, "" → 1), or the
    // fixed name.
    void IncrementMarkerName() override;
    void resetMarkerCounter() { lastPointMarkerId = 1; }

public slots:
    // "markerX", "markerY" and "markerZ" with three decimals, digits grouped by blanks.
    void pointMarkerOutput(const FunctionOutputValues& values);

protected:
    QString countedName() const override { return QStringLiteral("Marker") + QString::number(lastPointMarkerId); }

private:
    QLineEdit* markerX = nullptr;
    QLineEdit* markerY = nullptr;
    QLineEdit* markerZ = nullptr;
    int lastPointMarkerId = 1;
};

class ShapeMarkerDialog : public MarkerNamingDialog {
    Q_OBJECT
public:
    ShapeMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent = nullptr);
    void IncrementMarkerName() override;
    void resetMarkerCounter();
    // Chooses the mode: its counted name, and the title "Place line marker" or "Place shape
    // marker".
    void setLineMarker();
    void setShapeMarker();
    bool lineMode() const { return isLineMarker; }

protected:
    QString countedName() const override;

private:
    bool isLineMarker = false;
    int lastLineMarkerId = 1;
    int lastShapeMarkerId = 1;
};

class CircleMarkerDialog : public MarkerNamingDialog {
    Q_OBJECT
public:
    CircleMarkerDialog(MarkerGroupsProperties& groups, QWidget* parent = nullptr);
    void IncrementMarkerName() override;
    void resetMarkerCounter() { lastMarkerId = 1; }

protected:
    QString countedName() const override { return tr("CircleMarker") + QString::number(lastMarkerId); }

private:
    int lastMarkerId = 0;
};

class DzMarkerDialog : public MarkerToolDialog {
    Q_OBJECT
public:
    // `precision` is the program's decimals of relative heights, written when the spin box
    // changes; `repaint` redraws the views at once.
    DzMarkerDialog(MarkerGroupsProperties& groups, int& precision, std::function<void()> repaint,
                   QWidget* parent = nullptr);
    QLineEdit* relativeLengthEdit() const { return relativeLenght; }
    QSpinBox* precisionBox() const { return m_precisionBox; }

public slots:
    // The value of "Dz" as text.
    void setRelativeLenght(const FunctionOutputValues& values);

private slots:
    void setMarkerPointsPrecision(int decimalPlaces);

private:
    QLineEdit* relativeLenght = nullptr;
    QSpinBox* m_precisionBox = nullptr;
    int& m_precision;
    std::function<void()> m_repaint;
};
