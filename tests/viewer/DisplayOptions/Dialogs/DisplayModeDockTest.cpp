// The "Display mode" dock offscreen over views with real display options: the selector,
// the copy of a split view's options, the class items with their colours, the mode and
// class changes with their render requests, the context menu and the model's colour
// button.
#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/ModelDisplayModeWidget.h"
#include "DisplayDialogsFakes.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QWriteLocker>

#include <gtest/gtest.h>

namespace {

// Class names of the configuration and colours of the class palette, for classes 0 to 12.
class ClassTables {
public:
    // Replaces two separate tables for the life of the object: names come from the configuration,
    // colours from the shared display settings. They differ on purpose. The names cover classes 0
    // to 12, while the palette holds class 2 alone, so a test can see an item that has a name but
    // no colour.
    ClassTables()
    {
        m_saved = appstate.config.classColors;
        classificationColorEntries names;
        for (int i = 0; i < 13; ++i)
            names.Add(classificationColorEntry(QStringLiteral("Class%1").arg(i), i, rgb8(0, 0, 0), true));
        names.data()[2].setName("Ground");
        appstate.config.classColors = names;
        const auto settings = Settings::DisplaySettings::getInstance();
        // The palette belongs to a shared instance guarded by this lock, so reading the old
        // entries and writing the new ones happen under one write lock.
        QWriteLocker write(&settings->tablesLock());
        m_palette = settings->getClassColorEntries();
        classificationColorEntries palette;
        palette.Add(classificationColorEntry("Ground", 2, rgb8(166, 112, 60), true));
        settings->getClassColorEntries() = palette;
    }
    // Puts both tables back even when an assertion ends a test early, so later tests in the same
    // process see the original names and colours.
    ~ClassTables()
    {
        appstate.config.classColors = m_saved;
        const auto settings = Settings::DisplaySettings::getInstance();
        QWriteLocker write(&settings->tablesLock());
        settings->getClassColorEntries() = m_palette;
    }

private:
    classificationColorEntries m_saved;
    classificationColorEntries m_palette;
};

QStringList texts(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

QStringList selectorItems(const QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i)
        t << c->itemText(i);
    return t;
}

} // namespace

// The second argument of the dock's addView is the view that was split, with 0 for a view that has
// no parent. The mode and classes are set on view 1 beforehand, so finding them on view 2 shows
// that they were copied.
TEST(DisplayModeDock, FirstViewIsSelectedAndASplitViewCopiesItsParent)
{
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    EXPECT_EQ(dock.windowTitle(), "Display mode");
    views.views[1]->setCloudDisplayMode(EDM_CLASS);
    views.views[1]->setCloudClasses({2, 6});

    dock.addView(1, 0);
    EXPECT_EQ(dock.currentViewId(), 1);
    EXPECT_EQ(dock.cloudEditor()->modeCombo()->currentText(), "Classification");

    // The options of view 2 must exist before the dock hears of it, since the dock copies the
    // parent's settings into them.
    views.addView(2);
    dock.addView(2, 1);
    EXPECT_EQ(views.views[2]->getCloudDisplayMode(), EDM_CLASS);
    EXPECT_EQ(views.views[2]->getCloudClasses(), QSet<quint16>({2, 6}));
    EXPECT_EQ(selectorItems(dock.viewSelector()), QStringList({"View 1", "View 2"}));
    // Adding a view extends the selector but leaves the selection alone; only the index change
    // further down moves the dock to view 2.
    EXPECT_EQ(dock.viewSelector()->currentText(), "View 1");
    EXPECT_EQ(dock.currentViewId(), 1);

    dock.viewSelector()->setCurrentIndex(1);
    EXPECT_EQ(dock.currentViewId(), 2);
}

// The input {12, 2, 40, 12} is unsorted, has a duplicate and has a class beyond the 13 names. It
// shrinks to two items, 2 and 12, and only class 2 starts checked because it is the only one the
// view shows.
TEST(DisplayModeDock, ClassItemsShowNamesInOrderWithTheirPaletteColour)
{
    ClassTables tables;
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    dock.addView(1, 0);
    views.views[1]->setCloudClasses({2});
    CloudDisplayModeWidget& cloud = *dock.cloudEditor();
    cloud.buildActualClassesList({12, 2, 40, 12});

    QListWidget* list = cloud.classList();
    EXPECT_EQ(texts(list), QStringList({" 2 :: Ground", "12 :: Class12"}));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // The items must not be checkable by Qt itself. The dock toggles them on itemClicked, and a
    // built-in toggle on the check box would be a second one for the same click.
    EXPECT_FALSE(list->item(0)->flags() & Qt::ItemIsUserCheckable);
    // Reads the middle of a 12 x 12 icon, away from any border drawn around the colour.
    const QImage swatch = list->item(0)->icon().pixmap(12, 12).toImage();
    EXPECT_EQ(QColor(swatch.pixel(6, 6)), QColor(166, 112, 60)) << "the legend shows the palette's ground colour";
    EXPECT_TRUE(list->item(1)->icon().isNull()) << "a class the palette does not hold";
}

// Each change is checked twice, in the options of the view and in the render requests. The
// recorded calls are cleared before every step because setting classes and rebuilding the list may
// add their own.
TEST(DisplayModeDock, ModeAndClassChangesReachTheViewWithTheirRenders)
{
    ClassTables tables;
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    dock.addView(1, 0);
    CloudDisplayModeWidget& cloud = *dock.cloudEditor();
    views.views[1]->setCloudClasses({1, 2});
    cloud.buildActualClassesList({1, 2, 3});
    views.calls.clear();

    cloud.modeCombo()->setCurrentText("Elevation");
    EXPECT_EQ(views.views[1]->getCloudDisplayMode(), EDM_ELEVATION);
    EXPECT_EQ(views.calls, QStringList({"render:1:1"}));

    // A click anywhere on the item of class 2 unchecks it.
    views.calls.clear();
    // The signal is emitted directly in place of a mouse click. Items are in class order from 1,
    // so index 1 is class 2.
    emit cloud.classList()->itemClicked(cloud.classList()->item(1));
    EXPECT_EQ(views.views[1]->getCloudClasses(), QSet<quint16>({1}));
    EXPECT_EQ(views.calls, QStringList({"render:1:1"}));

    // "Invert selection" goes item by item: one update of the view each.
    views.views[1]->setCloudClasses({1, 2});
    // The classes were set behind the dock's back, so the list is rebuilt to bring its check marks
    // in line before the inversion reads them.
    cloud.buildActualClassesList({1, 2, 3});
    views.calls.clear();
    cloud.selectClasses(ClassListEditor::InvertSelection);
    // Of the listed classes 1, 2 and 3 the first two were on, so inverting leaves 3 alone. The
    // three items cause three render requests.
    EXPECT_EQ(views.views[1]->getCloudClasses(), QSet<quint16>({3}));
    EXPECT_EQ(views.calls.size(), 3);
    cloud.selectClasses(ClassListEditor::SelectAll);
    EXPECT_EQ(views.views[1]->getCloudClasses(), QSet<quint16>({1, 2, 3}));
    cloud.selectClasses(ClassListEditor::SelectNone);
    EXPECT_TRUE(views.views[1]->getCloudClasses().isEmpty());
}

// An item has to carry its own class number, because a lookup by the name "Vegetation" cannot tell
// class 1 from class 2.
TEST(DisplayModeDock, TwoClassesOfOneNameAreKeptApart)
{
    const classificationColorEntries saved = appstate.config.classColors;
    classificationColorEntries names;
    names.Add(classificationColorEntry("Unused", 0, rgb8(0, 0, 0), true));
    names.Add(classificationColorEntry("Vegetation", 1, rgb8(0, 0, 0), true));
    names.Add(classificationColorEntry("Vegetation", 2, rgb8(0, 0, 0), true));
    appstate.config.classColors = names;
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    dock.addView(1, 0);
    // Starting from no classes makes the outcome plain: a click on the first item must add class 1
    // and nothing else.
    views.views[1]->setCloudClasses({});
    dock.cloudEditor()->buildActualClassesList({1, 2});

    emit dock.cloudEditor()->classList()->itemClicked(dock.cloudEditor()->classList()->item(0));
    EXPECT_EQ(views.views[1]->getCloudClasses(), QSet<quint16>({1}));
    appstate.config.classColors = saved;
}

// The colour button follows the mode of the model and is usable only in "Solid", so it is off both
// before that mode is chosen and after it is left.
TEST(DisplayModeDock, ModelColourButtonOnlyInSolidAndItsColourDialog)
{
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    dock.addView(1, 0);
    ModelDisplayModeWidget& model = *dock.modelEditor();
    EXPECT_EQ(model.modeCombo()->currentText(), "None");
    EXPECT_FALSE(model.colorButton()->isEnabled());

    model.modeCombo()->setCurrentText("Solid");
    EXPECT_TRUE(model.colorButton()->isEnabled());
    EXPECT_EQ(views.views[1]->getModelDisplayMode(), EDM_SOLID);

    // One colour is queued for two clicks. The second click finds the queue empty and gets an
    // invalid colour, which stands for a cancelled dialog.
    dialogs.colors << QColor(10, 20, 30, 40);
    model.colorButton()->click();
    EXPECT_EQ(views.views[1]->getModelSolidColor(), SRGBA(10, 20, 30, 40));
    // The style of the button shows red, green and blue only; the alpha of 40 is kept in the
    // options of the view.
    EXPECT_TRUE(model.colorButton()->styleSheet().contains("rgb(10,20,30)"));
    model.colorButton()->click(); // cancelled: nothing changes
    EXPECT_EQ(views.views[1]->getModelSolidColor(), SRGBA(10, 20, 30, 40));

    model.modeCombo()->setCurrentText("Classification");
    EXPECT_FALSE(model.colorButton()->isEnabled());
}

// A change in the list touches only the listed classes: a class the data gains later is shown
// unless it was hidden on its own, and a hidden class that leaves the data and comes back
// stays hidden. The model editor keeps its classes the same way.
TEST(DisplayModeDock, ClassesThatAppearLaterAreShownUnlessHiddenThemselves)
{
    ClassTables tables;
    RecordingViews views(1);
    ScriptedDisplayDialogs dialogs;
    DisplayModeDock dock(views, dialogs);
    dock.addView(1, 0);
    ViewDisplayOptions& view = *views.views[1];
    // A precondition for the rest: class 6 is shown by default although no list has mentioned it
    // yet.
    ASSERT_TRUE(view.getCloudClasses().contains(6));
    // The same steps run for both editors through their common base. They share one view, but each
    // has its own set of classes in it, so the first round does not disturb the second.
    for (ClassListEditor* editor : std::initializer_list<ClassListEditor*>{dock.cloudEditor(), dock.modelEditor()}) {
        const bool cloud = editor == dock.cloudEditor();
        SCOPED_TRACE(cloud ? "cloud" : "model");
        // Asks the view afresh on every call, so each expectation sees the state after the latest
        // click.
        const auto shown = [&] { return cloud ? view.getCloudClasses() : view.getModelClasses(); };
        editor->buildActualClassesList({1, 2});
        // The list widget stays the same through the rebuilds, but its items do not have to, so
        // they are fetched by index each time.
        QListWidget* list = editor->classList();
        emit list->itemClicked(list->item(0)); // class 1 off, and on again
        emit list->itemClicked(list->item(0));
        emit list->itemClicked(list->item(1)); // class 2 off
        EXPECT_TRUE(shown().contains(1));
        EXPECT_FALSE(shown().contains(2));

        // A classification makes class 6; later class 2 leaves the data and comes back.
        editor->buildActualClassesList({1, 2, 6});
        EXPECT_EQ(list->item(2)->checkState(), Qt::Checked);
        EXPECT_TRUE(shown().contains(6));
        editor->buildActualClassesList({1, 6});
        // The list is now {1, 6}, so index 0 is class 1. Switching it off while class 2 is absent
        // must not touch the hidden state of class 2.
        emit list->itemClicked(list->item(0));
        editor->buildActualClassesList({1, 2, 6});
        EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked) << "class 2 was hidden on its own";
        // Every possible class except the two hidden by clicks is still shown, including those
        // never listed. Storing just the checked items would leave only class 6.
        EXPECT_EQ(shown(), (ViewDisplayOptions::allClasses() - QSet<quint16>{1, 2}));
    }
}
