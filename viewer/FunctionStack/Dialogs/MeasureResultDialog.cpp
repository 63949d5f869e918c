#include "FunctionStack/Dialogs/MeasureResultDialog.h"

#include <QLocale>

MeasureResultDialog::MeasureResultDialog(const QString& className, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent), m_geometry(className + QStringLiteral("Pos"))
{
    setObjectName(className);
    setWindowTitle(title);
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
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
