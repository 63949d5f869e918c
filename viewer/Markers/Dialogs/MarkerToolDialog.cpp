/*
 * Gives a placement dialog its group list and its remembered window place. A derived constructor
 * must call addGroupRow() before finishConstruction(), because refilling and getGroupName() use
 * the combo box made there.
 */
#include "Markers/Dialogs/MarkerToolDialog.h"

#include "Markers/MarkerGroupsProperties.h"
#include "Widgets/FloatingWindowPlace.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>

MarkerToolDialog::MarkerToolDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent)
    : QDialog(parent), m_groups(groups)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    FloatingWindowPlace::install(this, parent, key, FloatingWindowPlace::Kept::AsFourValues);
}

void MarkerToolDialog::addGroupRow(QGridLayout* layout, int row, const char* labelObjectName)
{
    auto* label = new QLabel(tr("Group:"), this);
    label->setObjectName(QLatin1String(labelObjectName));
    groupCB = new QComboBox(this);
    groupCB->setObjectName(QStringLiteral("groupCB"));
    layout->addWidget(label, row, 0);
    layout->addWidget(groupCB, row, 1);
}

void MarkerToolDialog::finishConstruction()
{
    refillGroups();
}

QString MarkerToolDialog::getGroupName() const { return groupCB->currentText(); }

// A choice made while the dialog is hidden is lost when showEvent() refills the list. For a
// missing name findText() gives -1, which leaves nothing selected and getGroupName() empty.
void MarkerToolDialog::setGroup(const QString& name)
{
    refillGroups();
    groupCB->setCurrentIndex(groupCB->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MarkerToolDialog::refillGroups()
{
    // addItems() appends, so the old names must go first.
    groupCB->clear();
    groupCB->addItems(m_groups.getMarkerGroupsNames());
}

void MarkerToolDialog::showEvent(QShowEvent* event)
{
    refillGroups();
    QDialog::showEvent(event);
}
