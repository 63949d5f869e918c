#include "Markers/Dialogs/MarkerToolDialog.h"

#include "Common/BaseClass.h"
#include "Markers/MarkerGroupsProperties.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QMoveEvent>
#include <QSettings>

MarkerToolDialog::MarkerToolDialog(MarkerGroupsProperties& groups, const QString& key, QWidget* parent)
    : QDialog(parent), m_groups(groups), m_key(key)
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
    restoreGeometry();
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

void MarkerToolDialog::restoreGeometry()
{
    QSettings settings(PRODUCER_NAME, APP_NAME);
    winx = settings.value(m_key + QStringLiteral("/X"), 0).toInt();
    winy = settings.value(m_key + QStringLiteral("/Y"), 0).toInt();
    winw = settings.value(m_key + QStringLiteral("/W"), 0).toInt();
    winh = settings.value(m_key + QStringLiteral("/H"), 0).toInt();
    if (winx != 0 || winy != 0 || winw != 0 || winh != 0)
        setGeometry(winx, winy, winw, winh);
}

void MarkerToolDialog::showEvent(QShowEvent* event)
{
    restoreGeometry();
    refillGroups();
    QDialog::showEvent(event);
}

void MarkerToolDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    const QRect g = geometry();
    if (g.x() == 0 && g.y() == 0 && g.width() == 0 && g.height() == 0)
        return;
    winx = g.x();
    winy = g.y();
    winw = g.width();
    winh = g.height();
    QSettings settings(PRODUCER_NAME, APP_NAME);
    settings.setValue(m_key + QStringLiteral("/X"), winx);
    settings.setValue(m_key + QStringLiteral("/Y"), winy);
    settings.setValue(m_key + QStringLiteral("/W"), winw);
    settings.setValue(m_key + QStringLiteral("/H"), winh);
}
