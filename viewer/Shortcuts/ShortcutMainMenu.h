#pragma once
// The hot keys: the registry of the eighty-two commands in their fixed order, the table of hot
// keys in force with their live bindings, the layout files ("<name>.dat" in the layouts
// directory) and "last.info", which names the layout loaded at start-up; and the dialog in
// which the user edits rows and chooses, saves, deletes, exports and imports layouts.
// Created once by the main window; its constructor registers the commands and loads the
// last layout, so the hot keys work from start-up. GUI thread only.
#include "Commands/Command.h"
#include "Shortcuts/IHotKeyRegistry.h"

#include <QDialog>
#include <QItemSelection>
#include <QList>
#include <QPair>
#include <QPoint>

#include <optional>
#include <vector>

class CmdShortcut;
class QAction;
class IShortcutPrompts;
class QLabel;
class QPushButton;
class QSignalMapper;
class QShortcut;
class QSortFilterProxyModel;
class QTableView;
class SaveComboBox;
class TableModelShortcuts;

class ShortcutMainMenu : public QDialog, public IHotKeyRegistry {
    Q_OBJECT
public:
    // `mainWindow`: parent of the dialog and of every hot key. `userDataDir`: where
    // "Layouts/HotKeys" is kept. `commands`: the catalogue, in index order.
    ShortcutMainMenu(QWidget* mainWindow, const QString& userDataDir, IShortcutPrompts& prompts,
                     std::vector<CommandPtr> commands);
    ~ShortcutMainMenu() override;

    // Adds the rows of layout `name` (each at the top).
    void readFromFile(QString name);
    // Writes every row into the current layout's file.
    void writeToFile();

    QList<QPair<QString, QString>> getCurrentHotKeys() const override;
    QMap<CmdCategory, QString> getCategoriesMap() const override;
    QList<CmdShortcut*> getFunctions() const override;
    // The layouts directory, ending with the separator.
    QString getFileName() const;

    // The widgets, for the window's tests and the dialog's own.
    TableModelShortcuts* model() const { return table; }
    QTableView* view() const { return tableView; }
    SaveComboBox* layouts() const { return hotKeysComboBox; }
    QLabel* unsavedLabel() const { return notSavedLabel; }
    QPushButton* editButton() const { return pushEdit; }
    QPushButton* deleteButton() const { return pushDelete; }
    // The current layout's name ("Default" included), or empty when none is selected.
    QString currentLayout() const;

signals:
    void selectionChanged(QItemSelection selected);

public slots:
    void addEntry(QString shortcut, QString function, QString parameter);
    void removeEntry();
    void addEntry();
    void editEntry(bool createNew);
    void doubleClick(QModelIndex index);
    void on_pushAdd_clicked();
    void on_pushDelete_clicked();
    void on_pushEdit_clicked();
    void on_pushOk_clicked();
    void buttonsEnable(QItemSelection selected, QItemSelection deselected);
    void customMenuTableView(QPoint pos);
    void trig_customMenuTableView(QAction* trigAct);
    void saveSlot();
    void saveAsSlot();
    void deleteSlot();
    void itemSlot(QString name);
    void exportSlot();
    void importSlot();
    void clearHotKeys();

private:
    void buildForm();
    void setupRecords();
    void preparePaths(const QString& userDataDir);
    void addShortcut(int row);
    void deleteShortcut(int row);
    bool deleteFile();
    void loadLayoutsToCB();
    void createLastInfo();
    // A layout file or last.info whole; none when missing, or when it is set aside as no
    // such file (StartupFile; said in the log).
    std::optional<QByteArray> readLayoutsFile(const QString& path, qint64 maxBytes);
    // Replaces `path` with `bytes`; false, said in a box with the file and the reason, when
    // it cannot (a pipe or a device at the path, a full disk).
    bool writeLayoutsFile(const QString& path, const QByteArray& bytes);
    void showCurrentLayout();
    void setCurrentLayout(int index);
    int selectedModelRow() const;
    QString layoutFile(const QString& name) const;

    QWidget* mainWindow;
    IShortcutPrompts& prompts;
    QString layoutsDir;
    QList<CmdShortcut*> functions;
    QMap<CmdCategory, QString> cmdCategoriesMap;
    // One per bound row: the key when it was bound, the mapper that hands the row's
    // parameter to its command, and the row's QShortcut.
    struct Binding {
        QString key;
        QSignalMapper* mapper;
        QShortcut* shortcut;
    };
    QList<Binding> signalMapper;

    TableModelShortcuts* table = nullptr;
    QSortFilterProxyModel* proxyModel = nullptr;
    QTableView* tableView = nullptr;
    SaveComboBox* hotKeysComboBox = nullptr;
    QLabel* notSavedLabel = nullptr;
    QPushButton* pushAdd = nullptr;
    QPushButton* pushEdit = nullptr;
    QPushButton* pushDelete = nullptr;
    QPushButton* pushOk = nullptr;
};
