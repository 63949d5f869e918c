#include "Widgets/TypedNumberDelegate.h"

#include "Widgets/TypedNumberValidator.h"

#include <QLineEdit>

QWidget* TypedNumberDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setObjectName(QStringLiteral("typedNumberEditor"));
    TypedNumberValidator::attach(edit);
    return edit;
}
