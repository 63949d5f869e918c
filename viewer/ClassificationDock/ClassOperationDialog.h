#pragma once
// The "Classification Settings" dock: the rules by which the editor changes classes. In the
// manual method the classes that may change, the intensity ranges a point must fall into, an
// ActiveZ height limit taken from chosen classes and the result class; in the automatic
// method the automatic classification panel. The settings are kept as named layouts, one
// file each in the layouts folder (ClassOperationLayouts.cpp); what the user left is kept
// for the next run in the user's settings (ClassOperationChoices.cpp). It changes no points:
// the editor reads it through IClassificationRules. GUI thread only.
#include "AutoClass/AutoClassControllerParams.h"
#include "fileio/ClassCode.h"
#include "PointsEdition/IClassificationRules.h"

#include <QDockWidget>
#include <QHash>
#include <QItemSelection>
#include <QVector>

#include <functional>

class AutoClassGUI;
class IClassificationDockDialogs;
class QComboBox;
class QDoubleSpinBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QSortFilterProxyModel;
class QTableView;
class QToolBox;
class SaveComboBox;
class TableModelIntensity;

class ClassOperationDialog : public QDockWidget, public IClassificationRules {
    Q_OBJECT
public:
    // The names of the class colour scheme, index = class id; read whenever labels are made.
    using ClassNames = std::function<QStringList()>;
    // Starts the rectangle (true) or polygon tool whose area adds an intensity range.
    using RangePick = std::function<void(bool rectangle)>;

    // layoutsFolder: where the layout files are kept (made when missing); dialogs outlive
    // the dock.
    ClassOperationDialog(QWidget* parent, const QString& layoutsFolder, ClassNames classNames,
                         IClassificationDockDialogs& dialogs);
    ~ClassOperationDialog() override;

    void setRangePick(RangePick pick) { rangePick = std::move(pick); }

    // The user's choices from one run to the next, in the user's settings (group
    // "ClassificationSettings"): the method, the current layout, the result class, the
    // ranges, ActiveZ's mode and offset, the classes' check states in both lists (a class not
    // listed in a run keeps its state) and the automatic panel's fields. keepChoices() when
    // the window closes; restoreChoices() once the window has built the dock.
    void keepChoices() const;
    void restoreChoices();

    // --- IClassificationRules ---
    bool getActiveZUsage() const override;
    QString getActiveZMode() const override;
    double getActiveZVal() const override;
    double getActiveZOffset() const override;
    void setActiveZVal(double value) override;
    QSet<quint16> getActiveZClasses() const override;
    QSet<quint16> getInClasses() const override;
    ClassCode getOutClass() const override;
    QList<float> getIntensities() const override;
    bool autoClassificationEnabled() const override;
    void addEntry(const QString& from, const QString& to) override { addRange(from, to); }
    QStringList getOutLayouts() const override;
    int getCurrentLayoutIndex() const override;
    void layoutOverwrite(const QString& name) override;
    QDockWidget* dockWidget() override { return this; }

    AutoClassControllerParams getAutoParams() const;
    // Adds a range as two texts; false, after the duplicate message, when it is listed.
    bool addRange(const QString& from, const QString& to);
    // Through the range dialog.
    bool addEntry();
    bool editEntry();
    bool removeEntry();

    int getSelectionModeLastIndex() const { return getCurrentLayoutIndex(); }
    void emitSignalUpdateCurrentTemplate() { emit signalUpdateCurrentTemplate(); }
    // Writes the dock's settings as that layout; false when the name is refused or the file
    // cannot be written (both said to the user).
    bool layoutSaveAs(const QString& name);
    void refLayoutComboBox(const QString& current);
    QString layoutsFolder() const { return folder; }
    QString layoutPath(const QString& name) const;

    // The context menus, as the right button opens them.
    QMenu* rangeMenu();
    QMenu* classMenu(QListWidget* list);

    // Parts for the tests and the window.
    QListWidget* classList() const { return inClassList; }
    QListWidget* activeZClassList() const { return activeZClasses; }
    QComboBox* methodCombo() const { return comboBox; }
    QComboBox* resultCombo() const { return outClassComboBox; }
    QComboBox* activeZModeCombo() const { return activeZCombo; }
    QDoubleSpinBox* activeZOffsetField() const { return activeZOffset; }
    SaveComboBox* layoutSelector() const { return layoutComboBox; }
    QTableView* rangeTable() const { return tableIntensity; }
    TableModelIntensity* rangeModel() const { return model; }
    AutoClassGUI* autoPanel() const { return autoClassGUI; }
    QWidget* manualArea() const { return manualWidget; }

signals:
    void signalUpdateTemplates();
    void signalUpdateCurrentTemplate();
    void intensitySelected(bool oneRow);
    void selectionChanged(QItemSelection selected);

public slots:
    void buildActualClassesList(QVector<int> classIds);
    void onClassListItemClicked(QListWidgetItem* item);
    void saveSlot();
    void saveAsSlot();
    void deleteSlot();
    void exportSlot();
    void importSlot();
    void itemSlot(const QString& name);

private:
    void buildWidgets();
    void fillResultClasses();
    void connectLayoutSelector();
    int selectedRow() const;
    void onRangeSelectionChanged(const QItemSelection& selected, const QItemSelection& deselected);
    // Whether the current layout's file marks the label checked in its class section.
    bool labelCheckedInCurrentLayout(const QString& label) const;
    // The lines of a layout file; none when it cannot be read. A file larger than a layout is
    // moved aside and a pipe or a device left alone (StartupFile), said in the log.
    QStringList layoutLines(const QString& path) const;
    void showCurrentLayout();
    // The default layout's file, written when missing. One that cannot be used (a pipe, a
    // device, more than a layout holds) is set aside with a message in the log (StartupFile):
    // a regular file is moved and written afresh, a pipe or a device left as it is.
    void ensureDefaultLayout();
    void information(const QString& title, const QString& text);

    ClassNames classNames;
    IClassificationDockDialogs& dialogs;
    QString folder;
    RangePick rangePick;

    QComboBox* comboBox = nullptr;
    QWidget* mainWidget = nullptr;
    QWidget* manualWidget = nullptr;
    SaveComboBox* layoutComboBox = nullptr;
    QComboBox* outClassComboBox = nullptr;
    QToolBox* toolBox = nullptr;
    QListWidget* inClassList = nullptr;
    QTableView* tableIntensity = nullptr;
    QComboBox* activeZCombo = nullptr;
    QDoubleSpinBox* activeZVal = nullptr;
    QDoubleSpinBox* activeZOffset = nullptr;
    QListWidget* activeZClasses = nullptr;
    AutoClassGUI* autoClassGUI = nullptr;
    TableModelIntensity* model = nullptr;
    QSortFilterProxyModel* proxy = nullptr;

    QStringList lastLabels;                       // the class list after the last rebuild
    QHash<QString, Qt::CheckState> activeZStates; // by label, taken at a rebuild's start
    // Class id -> checked, as the last close left them (restoreChoices); a layout loaded since
    // decides instead.
    QHash<int, bool> keptClassStates;
    QHash<int, bool> keptActiveZStates;
};
