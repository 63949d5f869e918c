#include "Widgets/TypedNumberDelegate.h"

#include "Widgets/TypedNumberValidator.h"

#include <QLineEdit>

TypedNumberDelegate::TypedNumberDelegate(qint64 minimum, qint64 maximum, QObject* parent)
    : QStyledItemDelegate(parent), m_whole(true), m_minimum(minimum), m_maximum(maximum)
{
}

QWidget* TypedNumberDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const
{
    auto* edit = new QLineEdit(parent);
    edit->setFrame(false);
    edit->setObjectName(QStringLiteral("typedNumberEditor"));
    if (m_whole)
        TypedNumberValidator::attachWhole(edit, m_minimum, m_maximum);
    else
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

void TypedNumberDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* edit = qobject_cast<QLineEdit*>(editor);
    if (!edit) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    // The view commits only an editor its validator accepts; a cell keeps its text otherwise.
    const auto value = TypedNumberValidator::value(edit);
    if (!value)
        return;
    model->setData(index, m_whole ? QString::number(qint64(*value)) : edit->text(), Qt::EditRole);
}
