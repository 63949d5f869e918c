/*
 * Uses the layout itself as the list of rows: they start at index 1, after the spacer, so no
 * second list has to be kept in step. A push disables the older rows and inserts above them; a pop
 * removes index 1 and enables the row that moves up.
 */
#include "FunctionStack/Dialogs/FunctionStackWidget.h"

#include "FunctionStack/Dialogs/FunctionWidget.h"

#include <QSpacerItem>
#include <QVBoxLayout>

FunctionStackWidget::FunctionStackWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FunctionStackWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(128, 320);
    setMinimumSize(128, 64);
    setMaximumWidth(128);
    m_layout = new QVBoxLayout(this);
    m_layout->setObjectName(QStringLiteral("verticalLayout"));
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
}

QList<FunctionWidget*> FunctionStackWidget::rows() const
{
    QList<FunctionWidget*> result;
    // The cast holds because pushFunction puts nothing but FunctionWidget rows behind the spacer.
    for (int i = 1; i < m_layout->count(); ++i)
        result << static_cast<FunctionWidget*>(m_layout->itemAt(i)->widget());
    return result;
}

void FunctionStackWidget::pushFunction(const QString& name, const QString& initialStatus)
{
    for (int i = 1; i < m_layout->count(); ++i)
        m_layout->itemAt(i)->widget()->setEnabled(false);
    auto* row = new FunctionWidget(this);
    row->setName(name);
    row->setStatus(initialStatus);
    m_layout->insertWidget(1, row);
}

void FunctionStackWidget::popFunction()
{
    if (m_layout->count() <= 1)
        return;
    QLayoutItem* item = m_layout->takeAt(1);
    // takeAt releases only the layout item, so the widget has to be deleted separately.
    delete item->widget();
    delete item;
    if (m_layout->count() > 1)
        m_layout->itemAt(1)->widget()->setEnabled(true);
}
