/*
 * Drives the coordinate system dialog through its own widgets over a four-entry table. The fixture
 * writes the table files, loads them into a CoordsysInfo and builds the dialog on it. The tests
 * then set a filter, click Apply, OK or Cancel, and read back the list and the selected code and
 * name. The list stays empty until filterCS() has run, so tests that choose an entry call it
 * first.
 */
#include "Tools/CoordSysDialog/CoordSysDialog.h"

#include "Tools/CoordsysInfo.h"

#include "../CoordsysTestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace coordstest;

namespace {

// Code 2180 appears twice, at the start and at the end, so a test can tell which entry is selected
// for an active code. The dialog lists the entries in this order.
const QByteArray kEpsg =
    "# ETRF2000-PL / CS92\n"
    "<2180> +proj=tmerc +lat_0=0 +lon_0=19 +k=0.9993 +x_0=500000 +y_0=-5300000 +ellps=GRS80 "
    "+units=m +no_defs <>\n"
    "# WGS 84 / UTM zone 33N\n"
    "<32633> +proj=utm +zone=33 +datum=WGS84 +units=m +no_defs <>\n"
    "# WGS 84\n"
    "<4326> +proj=longlat +datum=WGS84 +no_defs <>\n"
    "# Second CS92 entry\n"
    "<2180> +proj=tmerc +lat_0=0 +lon_0=19 +k=0.9993 +x_0=500000 +y_0=-5300000 +ellps=GRS80 "
    "+units=m +no_defs <>\n";

QStringList items(QComboBox* box)
{
    QStringList names;
    for (int i = 0; i < box->count(); ++i)
        names << box->itemText(i);
    return names;
}

class CoordSysDialogTest : public ::testing::Test {
protected:
    // The order matters: the directory must be set before Initialize() reads from it, and the
    // dialog is built on the loaded data. findChild() gives null if a widget's object name
    // changes, and the failed assertion then keeps the test body from running.
    void SetUp() override
    {
        info.setApplicationDirectory(files.path());
        ASSERT_TRUE(info.Initialize());
        dialog = std::make_unique<coordSysDialog>(info);
        list = dialog->findChild<QComboBox*>("CScomboBox");
        filter = dialog->findChild<QLineEdit*>("FilterEdit");
        wholeWords = dialog->findChild<QCheckBox*>("checkBox");
        apply = dialog->findChild<QPushButton*>("FilterPushButton");
        buttons = dialog->findChild<QDialogButtonBox*>("buttonBox");
        ASSERT_TRUE(list && filter && wholeWords && apply && buttons);
    }
    TableDir files{kEpsg, "ne: 2180 4326\n"};
    // Declared before the dialog that uses it, so it is destroyed after it.
    CoordsysInfo info;
    std::unique_ptr<coordSysDialog> dialog;
    QComboBox* list = nullptr;
    QLineEdit* filter = nullptr;
    QCheckBox* wholeWords = nullptr;
    QPushButton* apply = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

TEST_F(CoordSysDialogTest, FormAsBuilt)
{
    EXPECT_EQ(dialog->windowTitle(), "Choose Coordinate System");
    EXPECT_EQ(dialog->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(dialog->size(), QSize(322, 178));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(dialog->selectedEPSG, 0);
    EXPECT_TRUE(dialog->selectedName.isEmpty());
    EXPECT_EQ(dialog->focusWidget(), filter);
    EXPECT_TRUE(apply->isDefault());
    EXPECT_EQ(apply->text(), "&Apply");
    EXPECT_EQ(wholeWords->text(), "&Whole words");
    EXPECT_EQ(list->count(), 0);  // filled by filterCS()
}

TEST_F(CoordSysDialogTest, FilterFillsTheListAndSelectsTheActiveSystem)
{
    ASSERT_TRUE(info.SetActive(2180));
    dialog->filterCS();
    EXPECT_EQ(items(list), QStringList({"2180 : ETRF2000-PL / CS92", "32633 : WGS 84 / UTM zone 33N",
                                        "4326 : WGS 84", "2180 : Second CS92 entry"}));
    EXPECT_EQ(list->currentText(), "2180 : Second CS92 entry");  // the last entry of the code

    // Word order and case do not count: both names containing "WGS 84" match. Setting the filter
    // text does not refill the list; that takes the click.
    dialog->SetFilterCS("84 wgs");
    EXPECT_EQ(dialog->GetFilterCS(), "84 wgs");
    apply->click();
    EXPECT_EQ(items(list), QStringList({"32633 : WGS 84 / UTM zone 33N", "4326 : WGS 84"}));

    // "zon" matches as the start of "zone". With whole words on, the same text matches nothing and
    // the list becomes empty.
    dialog->SetFilterCS("zon");
    apply->click();
    EXPECT_EQ(items(list), QStringList({"32633 : WGS 84 / UTM zone 33N"}));
    wholeWords->setChecked(true);
    apply->click();
    EXPECT_TRUE(items(list).isEmpty());
}

TEST_F(CoordSysDialogTest, OkReturnsTheChosenCodeAndCancelNothing)
{
    dialog->filterCS();
    // Index 2 is the third table entry, "4326 : WGS 84".
    list->setCurrentIndex(2);
    QSignalSpy accepted(dialog.get(), &QDialog::accepted);
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_EQ(accepted.size(), 1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(dialog->selectedEPSG, 4326);
    EXPECT_EQ(dialog->selectedName, "4326 : WGS 84");

    // A second dialog over the same data starts without the code chosen in the first. Its button
    // box is looked up again because the fixture's pointer belongs to the first dialog.
    coordSysDialog other(info);
    other.filterCS();
    QSignalSpy rejected(&other, &QDialog::rejected);
    other.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(rejected.size(), 1);
    EXPECT_EQ(other.selectedEPSG, 0);
}

} // namespace
