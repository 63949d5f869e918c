#include "PointsInternal/Dialogs/CacheManagerDialog.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

struct Calls {
    QStringList names;
    QList<QStringList> loaded;
    QList<QStringList> deleted;
    QStringList refusals;
    int getNames = 0;
};

class FakeManager : public CacheManager {
public:
    explicit FakeManager(Calls& calls) : calls(calls) {}
    QStringList getNames() override
    {
        ++calls.getNames;
        return calls.names;
    }
    void loadFiles(QStringList names) override { calls.loaded.append(names); }
    QStringList deleteFiles(QStringList names) override
    {
        calls.deleted.append(names);
        for (const QString& n : names)
            calls.names.removeAll(n);
        return calls.refusals;
    }
    Calls& calls;
};

class TestDialog : public CacheManagerDialog {
public:
    TestDialog(Calls& calls) : CacheManagerDialog(new FakeManager(calls)) {}
    bool answer = true;
    int asked = 0;
    QStringList shown;

protected:
    bool confirmDeletion() override
    {
        ++asked;
        return answer;
    }
    void showInformation(const QString& text) override { shown.append(text); }
};

class CacheManagerDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        calls.names = {"/d/a.LAS", "/d/b.txt", "/d/c.las", "/d/las.xyz"};
        dialog = std::make_unique<TestDialog>(calls);
        list = dialog->findChild<QListWidget*>("cloudFilesList");
        filter = dialog->findChild<QLineEdit*>("filterLineEdit");
        ASSERT_TRUE(list && filter);
    }

    // Runs the modal loop once and leaves it from inside.
    void openAndClose()
    {
        QTimer::singleShot(0, dialog.get(), [this] { dialog->reject(); });
        dialog->exec();
    }

    QStringList shownNames() const
    {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    }

    void select(const QStringList& names)
    {
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(names.contains(list->item(i)->text()));
    }

    void click(const char* button) { dialog->findChild<QPushButton*>(button)->click(); }

    Calls calls;
    std::unique_ptr<TestDialog> dialog;
    QListWidget* list = nullptr;
    QLineEdit* filter = nullptr;
};

TEST_F(CacheManagerDialogTest, FormHasItsNamesSizeAndTitle)
{
    EXPECT_EQ(dialog->objectName(), "CacheManagerDialog");
    EXPECT_EQ(dialog->size(), QSize(427, 338));
    EXPECT_EQ(dialog->windowTitle(), "Cache Manager");
    EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    for (const char* name : {"cancelButton", "deleteButton", "loadButton"})
        EXPECT_NE(dialog->findChild<QPushButton*>(name), nullptr) << name;
}

TEST_F(CacheManagerDialogTest, EachOpeningReadsTheCacheAgainAndFiltersByExpression)
{
    openAndClose();
    EXPECT_EQ(shownNames(), calls.names);
    filter->setText("las$");
    EXPECT_EQ(shownNames(), (QStringList{"/d/a.LAS", "/d/c.las"}));
    calls.names.append("/d/new.las");
    openAndClose();
    EXPECT_EQ(calls.getNames, 2);
    EXPECT_EQ(shownNames(), (QStringList{"/d/a.LAS", "/d/c.las", "/d/new.las"}));
    filter->setText("[");   // not an expression yet, while typing: everything stays
    EXPECT_EQ(shownNames().size(), 5);
}

TEST_F(CacheManagerDialogTest, DeletingNothingAsksNothingAndRefreshes)
{
    openAndClose();
    click("deleteButton");
    EXPECT_EQ(dialog->asked, 0);
    ASSERT_EQ(calls.deleted.size(), 1);
    EXPECT_TRUE(calls.deleted[0].isEmpty());
    EXPECT_EQ(calls.getNames, 2);
}

TEST_F(CacheManagerDialogTest, DeletingAsksFirstAndShowsEachRefusal)
{
    openAndClose();
    select({"/d/b.txt", "/d/c.las"});
    dialog->answer = false;
    click("deleteButton");
    EXPECT_EQ(dialog->asked, 1);
    EXPECT_TRUE(calls.deleted.isEmpty());

    dialog->answer = true;
    calls.refusals = {"Cannot remove '/d/c.las' because file is being used"};
    filter->setText("las$");
    select({"/d/c.las"});
    click("deleteButton");
    ASSERT_EQ(calls.deleted.size(), 1);
    EXPECT_EQ(calls.deleted[0], QStringList{"/d/c.las"});
    EXPECT_EQ(dialog->shown, calls.refusals);
    // The list shows every name again; the filter keeps its text until it changes.
    EXPECT_EQ(shownNames(), (QStringList{"/d/a.LAS", "/d/b.txt", "/d/las.xyz"}));
    EXPECT_EQ(filter->text(), "las$");
}

TEST_F(CacheManagerDialogTest, LoadingHandsTheSelectionOverAndCloses)
{
    dialog->show();
    openAndClose();
    dialog->show();
    select({"/d/a.LAS", "/d/las.xyz"});
    click("loadButton");
    ASSERT_EQ(calls.loaded.size(), 1);
    EXPECT_EQ(calls.loaded[0].size(), 2);
    EXPECT_FALSE(dialog->isVisible());
}

TEST_F(CacheManagerDialogTest, DoubleClickLoadsTheSelection)
{
    dialog->show();
    openAndClose();
    dialog->show();
    select({"/d/c.las"});
    emit list->doubleClicked(list->model()->index(2, 0));
    ASSERT_EQ(calls.loaded.size(), 1);
    EXPECT_EQ(calls.loaded[0], QStringList{"/d/c.las"});
    EXPECT_FALSE(dialog->isVisible());
}

} // namespace
