#include "Main/StatusListModel.h"

#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

StatusListModel::StatusListModel(QWidget* parent)
    : QDialog(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("StatusListModel"));
    resize(450, 300);
    setMinimumSize(450, 300);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(9);
    const QMargins margins = layout->contentsMargins();
    layout->setContentsMargins(6, margins.top(), 6, margins.bottom());
    m_list = new QListView(this);
    m_list->setObjectName(QStringLiteral("listView"));
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A message is read whole: a long one wraps to the list's width, never cut off at its edge.
    m_list->setWordWrap(true);
    m_list->setTextElideMode(Qt::ElideNone);
    m_list->setUniformItemSizes(false);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(m_list);
    setWindowTitle(tr("Status"));
}

void StatusListModel::setMsgs(const QStringList& messages)
{
    auto* model = new QStringListModel(messages, this);
    m_list->setModel(model);
}
