#pragma once
// A combo box of named layouts (hot-key and classification layouts): the layout names, a
// separator, then the fixed entries "Save", "Save as..", "Delete", "Export", "Import".
// Choosing an entry emits the signal of that command, or itemSignal with a layout name.
// The owner keeps the layout files in `path` and restores the selection after "Save as".
// GUI thread only.
#include <QComboBox>
#include <QStringList>

class SaveComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit SaveComboBox(QWidget* parent = nullptr);

    // Rebuilds the entries: names, fixed entries, and a separator between them.
    void updateContent();
    // Appends a name (not validated), rebuilds and selects its first entry; always true.
    bool addItem(QString name);
    void addItems2(const QStringList& names);
    // Removes the first occurrence and selects entry 0; an unknown name shows "Element not
    // found" (parent: the main window) and gives false.
    bool removeItem(QString name);
    void clear2();
    void selectItem(int index);
    void copyCombo(SaveComboBox* other);

    void setPath(const QString& p) { path = p; }
    QString getPath() const { return path; }
    QStringList getItems() const { return layItems; }
    void setLastItemIndex(int index) { lastSelectedItem = index; }
    int getLastItemIndex() const { return lastSelectedItem; }
    int countItems() const { return int(layItems.size()); }
    void setAsSaved() {}
    void setAsUnsaved() {}

signals:
    void saveSignal();
    void saveAsSignal();
    void deleteSignal();
    void itemSignal(QString name);
    void exportSignal();
    void importSignal();

private slots:
    void activatedSlot(QString text);

private:
    QString path;
    QStringList layOptions;
    QStringList layItems;
    int lastSelectedItem = 0;
};
