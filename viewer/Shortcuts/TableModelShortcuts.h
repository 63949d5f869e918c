#pragma once
// The live hot keys: one row per hot key with its QShortcut (a child of the main window, so
// it acts while the window is active), the command's full name and the parameter text.
// Columns "Hot Key", "Function", "Parameters". The model keeps pointers only: the hot-keys
// dialog deletes a row's QShortcut when it removes the row. GUI thread only.
#include <QAbstractTableModel>
#include <QList>
#include <QPair>
#include <QString>

class QShortcut;
class QWidget;

class TableModelShortcuts : public QAbstractTableModel {
    Q_OBJECT
public:
    // `shortcutParent`: the window whose QShortcuts new rows get.
    TableModelShortcuts(QWidget* shortcutParent, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    int getSize() const { return int(listOfRecords.size()); }
    QVariant data(const QModelIndex& index, int role) const override;
    // The row's QShortcut for column 0, none for the other columns.
    QShortcut* dataShortcut(const QModelIndex& index) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // New rows get a new QShortcut and a blank function and parameter.
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    struct Row {
        QString key; // Qt's portable text
        QString function;
        QString parameter;
    };
    // Rows filled at once (a whole layout): one insertion for views, in time linear in their
    // number.
    void insertFilledRows(int position, const QList<Row>& rows);
    // Leaves the rows' QShortcuts alive.
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;

private:
    using Record = QPair<QShortcut*, QPair<QString, QString>>;
    QWidget* shortcutParent;
    QList<Record> listOfRecords;
};
