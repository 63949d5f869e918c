#include "Markers/Dialogs/MarkerToolDialog.h"

#include "Markers/MarkerGroupsProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMoveEvent>

MarkerToolDialog::MarkerToolDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent)
    : QDialog(parent), m_groups(groups), m_geometry(key)
{
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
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
    m_geometry.restore(*this);
    refillGroups();
}

QString MarkerToolDialog::getGroupName() const { return groupCB->currentText(); }

void MarkerToolDialog::setGroup(const QString& name)
{
    refillGroups();
    groupCB->setCurrentIndex(groupCB->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void MarkerToolDialog::refillGroups()
{
    groupCB->clear();
    groupCB->addItems(m_groups.getMarkerGroupsNames());
}

void MarkerToolDialog::showEvent(QShowEvent* event)
{
    m_geometry.restore(*this);
    refillGroups();
    QDialog::showEvent(event);
}

void MarkerToolDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    m_geometry.save(*this);
}
