/*
 * Sets up the window before the subclass adds its fields, so the given size must already fit them:
 * a layout cannot enlarge a fixed window.
 */
#include "FunctionStack/Dialogs/MeasureResultDialog.h"

#include "Widgets/FloatingWindowPlace.h"

MeasureResultDialog::MeasureResultDialog(const QString& className, const QString& title, QSize size, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(className);
    setWindowTitle(title);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(size);
    FloatingWindowPlace::install(this, parent, className + QStringLiteral("Pos"),
                                 FloatingWindowPlace::Kept::AsFourValues);
}
