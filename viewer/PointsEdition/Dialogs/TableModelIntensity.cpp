/*
 * Serves a list of text pairs to a Qt view as a flat table with one column for each end of the
 * range. Edits write straight into the list, and each change is announced to the attached views
 * through the model's signals.
 */
#include "PointsEdition/Dialogs/TableModelIntensity.h"

int TableModelIntensity::rowCount(const QModelIndex&) const
{
    return int(ranges.size());
}

int TableModelIntensity::columnCount(const QModelIndex&) const
{
    return 2;
}

QVariant TableModelIntensity::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= ranges.size())
        return {};
    if (index.column() == 0)
        return ranges[index.row()].first;
    if (index.column() == 1)
        return ranges[index.row()].second;
    return {};
}

QVariant TableModelIntensity::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    if (section == 0)
        return tr("From");
    if (section == 1)
        return tr("To");
    return {};
}

Qt::ItemFlags TableModelIntensity::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::ItemIsEnabled;
    return QAbstractTableModel::flags(index) | Qt::ItemIsEditable;
}

// A refused edit returns false before any signal is sent; dataChanged goes out only after the text
// is stored.
bool TableModelIntensity::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.row() >= ranges.size())
        return false;
    if (index.column() == 0)
        ranges[index.row()].first = value.toString();
    else if (index.column() == 1)
        ranges[index.row()].second = value.toString();
    else
        return false;
    emit dataChanged(index, index);
    return true;
}

bool TableModelIntensity::insertRows(int position, int rows, const QModelIndex&)
{
    // An out of range position is moved to the nearest end: with 3 rows, 10 appends and -1 inserts
    // at the top. This comes before beginInsertRows, which must name the rows that really appear.
    position = std::clamp(position, 0, int(ranges.size()));
    beginInsertRows(QModelIndex(), position, position + rows - 1);
    for (int i = 0; i < rows; ++i)
        ranges.insert(position, Range(QStringLiteral(" "), QStringLiteral(" ")));
    endInsertRows();
    return true;
}

bool TableModelIntensity::removeRows(int position, int rows, const QModelIndex&)
{
    if (position < 0 || position >= ranges.size() || rows <= 0)
        return true;
    // With 5 rows, position 3 and 4 rows asked for, last is min(7, 5) - 1 = 4, so rows 3 and 4 go.
    const int last = std::min(position + rows, int(ranges.size())) - 1;
    beginRemoveRows(QModelIndex(), position, last);
    for (int i = position; i <= last; ++i)
        ranges.removeAt(position);
    endRemoveRows();
    return true;
}
