#include "Shortcuts/TableModelShortcuts.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <utility>
#include <vector>

TableModelShortcuts::TableModelShortcuts(QWidget* shortcutParent, QObject* parent)
    : QAbstractTableModel(parent), shortcutParent(shortcutParent)
{
}

int TableModelShortcuts::rowCount(const QModelIndex&) const
{
    return getSize();
}

int TableModelShortcuts::columnCount(const QModelIndex&) const
{
    return 3;
}

QVariant TableModelShortcuts::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= listOfRecords.size() || role != Qt::DisplayRole)
        return QVariant();
    const Record& record = listOfRecords.at(index.row());
    switch (index.column()) {
    case 0: return record.first->key().toString(QKeySequence::PortableText);
    case 1: return record.second.first;
    case 2: return record.second.second;
    default: return QVariant();
    }
}

QShortcut* TableModelShortcuts::dataShortcut(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= listOfRecords.size() || index.column() != 0)
        return nullptr;
    return listOfRecords.at(index.row()).first;
}

QVariant TableModelShortcuts::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QVariant();
    switch (section) {
    case 0: return tr("Hot Key");
    case 1: return tr("Function");
    case 2: return tr("Parameters");
    default: return QVariant();
    }
}

Qt::ItemFlags TableModelShortcuts::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

bool TableModelShortcuts::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || index.row() < 0 || index.row() >= listOfRecords.size() || role != Qt::EditRole)
        return false;
    Record record = listOfRecords.at(index.row());
    switch (index.column()) {
    case 0: record.first->setKey(QKeySequence(value.toString(), QKeySequence::NativeText)); break;
    case 1: record.second.first = value.toString(); break;
    case 2: record.second.second = value.toString(); break;
    default: return false;
    }
    listOfRecords.replace(index.row(), record);
    emit dataChanged(index, index);
    return true;
}

bool TableModelShortcuts::insertRows(int position, int rows, const QModelIndex& parent)
{
    beginInsertRows(parent, position, position + rows - 1);
    for (int i = 0; i < rows; ++i)
        listOfRecords.insert(position, Record(new QShortcut(shortcutParent), {QStringLiteral(" "), QStringLiteral(" ")}));
    endInsertRows();
    return true;
}

void TableModelShortcuts::insertFilledRows(int position, const QList<Row>& rows)
{
    if (rows.isEmpty())
        return;
    QList<Record> records;
    records.reserve(rows.size());
    for (const Row& row : rows)
        records.append(Record(new QShortcut(shortcutParent), {row.function, row.parameter}));
    // Keys are bound in key order: the application's map of shortcuts keeps them sorted and
    // inserts each in its place, so keys that come in order go on its end.
    std::vector<std::pair<QKeySequence, qsizetype>> byKey;
    byKey.reserve(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i)
        byKey.emplace_back(QKeySequence(rows[i].key, QKeySequence::NativeText), i);
    std::stable_sort(byKey.begin(), byKey.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, i] : byKey)
        records[i].first->setKey(key);
    beginInsertRows(QModelIndex(), position, position + int(rows.size()) - 1);
    listOfRecords.insert(position, rows.size(), Record());
    std::copy(records.begin(), records.end(), listOfRecords.begin() + position);
    endInsertRows();
}

bool TableModelShortcuts::removeRows(int position, int rows, const QModelIndex& parent)
{
    beginRemoveRows(parent, position, position + rows - 1);
    for (int i = 0; i < rows; ++i)
        if (position >= 0 && position < listOfRecords.size())
            listOfRecords.removeAt(position);
    endRemoveRows();
    return true;
}
