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

void TypedNumberDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        TypedNumberValidator::show(edit, index.data(Qt::EditRole).toString());
    else
        QStyledItemDelegate::setEditorData(editor, index);
}
