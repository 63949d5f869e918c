#include "FunctionStack/Dialogs/MeasureResultDialog.h"


MeasureResultDialog::MeasureResultDialog(const QString& className, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent), m_geometry(className + QStringLiteral("Pos"))
{
    setObjectName(className);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size);
    m_geometry.restore(*this);
}

void MeasureResultDialog::moveEvent(QMoveEvent* event)
{
    QDialog::moveEvent(event);
    m_geometry.save(*this);
}

void MeasureResultDialog::showEvent(QShowEvent* event)
{
    m_geometry.restore(*this);
    QDialog::showEvent(event);
}
