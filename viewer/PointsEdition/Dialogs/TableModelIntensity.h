#pragma once
// The intensity ranges of the classification settings as pairs of texts (From, To), one row
// each, kept exactly as set: the model neither parses nor checks them. GUI thread only.
#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>

class TableModelIntensity : public QAbstractTableModel {
    Q_OBJECT
public:
    using Range = QPair<QString, QString>;

    explicit TableModelIntensity(QObject* parent = nullptr) : QAbstractTableModel(parent) {}

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // New rows hold a single blank in both texts.
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    // Rows past the end are passed over.
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;

    int getSize() const { return int(ranges.size()); }
    QList<Range> getList() const { return ranges; }

private:
    QList<Range> ranges;
};
