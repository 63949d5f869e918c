#pragma once
// The common part of the four modeless marker placement dialogs: the group list (all marker
// groups in the order of the groups file, refilled on construction, on every show and by
// setGroup, so that each show selects the first group again) and the place of every tool
// window (FloatingWindowPlace): where the user last had it, kept in the user's settings under
// "<class name>Pos" ("X", "Y", "W", "H"), else beside the work. The main window makes each
// dialog once. GUI thread only.
#include "Markers/MarkerToolParts.h"

#include <QDialog>

class MarkerGroupsProperties;
class QComboBox;

class MarkerToolDialog : public QDialog, public IMarkerGroupChoice {
    Q_OBJECT
public:
    QString getGroupName() const override;
    // Refills the group list and selects the group of exactly that name (none when missing).
    void setGroup(const QString& name);
    QComboBox* groupList() const { return groupCB; }

protected:
    // `key` names the settings group ("PointMarkerDialogPos" ...).
    MarkerToolDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent);
    // Adds the "Name:"-less part every dialog has: the "Group:" label and the combo box.
    void addGroupRow(class QGridLayout* layout, int row, const char* labelObjectName);
    // Reads the groups; called at the end of the constructors.
    void finishConstruction();

    void showEvent(QShowEvent* event) override;

    QComboBox* groupCB = nullptr;

private:
    void refillGroups();

    MarkerGroupsProperties& m_groups;
};
