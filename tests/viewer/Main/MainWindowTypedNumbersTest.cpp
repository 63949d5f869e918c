// Numbers typed with real keys into the real window on French, Swiss German, Polish and Japanese desktops
// (Qt's default locale: no system locale is needed): the camera dock's Position X and Camera
// Angle, the clipping box's minimum size, a section's width, Zoom to scale and a value cell of
// the palette editor take the desktop's own form, its digit groups and the blanks and
// apostrophes typed in their place, and show what they took in the window's one form. Text
// that is no number, or out of the field's range, is refused at the field, which keeps its
// value, is marked and says why on the status line; a refused scale keeps its dialog open, a
// refused cell its editor.
#include "MainWindowTestSupport.h"

#include "Cameras/Dock/CameraDock.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "FunctionStack/Dialogs/ZoomToScaleDialog.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"
#include "support/TypedText.h"
#include "support/UsersQLocale.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Desktop {
    const char* name;
    QLocale locale;
    const char* position; // 636729.5
    const char* angle;    // 25.5
    const char* grouped;  // 1234.5
    const char* width;    // 12.5
    const char* scale;    // 0.05
    const char* value;    // 0.5
};

const Desktop kDesktops[] = {
    {"French", QLocale(QLocale::French, QLocale::France), "636729,5", "25,5", "1 234,5", "12,5", "0,05", "0,5"},
    {"SwissGerman", QLocale(QLocale::German, QLocale::Switzerland), "636'729.5", "25.5", "1'234.5", "12.5", "0.05",
     "0.5"},
    {"Polish", QLocale(QLocale::Polish, QLocale::Poland), "636 729,5", "25,5", "1\u00a0234,5", "12,5", "0,05", "0,5"},
    // A Japanese input method's full-width digits, comma and point.
    {"JapaneseFullWidth", QLocale(QLocale::Japanese, QLocale::Japan),
     "\uff16\uff13\uff16\uff0c\uff17\uff12\uff19\uff0e\uff15", "\uff12\uff15\uff0e\uff15",
     "\uff11\uff0c\uff12\uff13\uff14\uff0e\uff15", "\uff11\uff12\uff0e\uff15", "\uff10\uff0e\uff10\uff15",
     "\uff10\uff0e\uff15"},
};

// What the user does: the field focused, its text selected, the new one typed (or committed
// by the input method), Enter. The
// keys go to the field itself: a spin box hands them to its line edit, a cell's editor passes
// them by its delegate first.
void type(QWidget* field, const QString& text)
{
    field->activateWindow();
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    vxtest::typeText(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The palette editor shown with one entry of the value, the editor of its value cell open.
QLineEdit* editedValueCell(paletteeditor& palette, double value)
{
    colorEntries entries;
    entries.Add(colorEntry("Low", rgba8(255, 0, 0, 255), true, value));
    palette.setColors(entries);
    palette.show();
    if (!QTest::qWaitForWindowExposed(&palette))
        return nullptr;
    QTableWidget* table = palette.table();
    table->editItem(table->item(0, 3));
    return table->findChild<QLineEdit*>("typedNumberEditor");
}

class TypedNumbersInTheWindow : public ::testing::TestWithParam<Desktop> {};

TEST_P(TypedNumbersInTheWindow, AreReadInTheDesktopsFormAndRefusedWhenNone)
{
    const Desktop& d = GetParam();
    const vxtest::UsersQLocale users(d.locale);
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // The camera dock over a user camera of view 1.
    CameraManagerImplementation& cameras = w.getViewWindow()->getCameraManagerImplementation();
    cameras.newCamera();
    cameras.setCurrentCamera(CVector3d(10, 20, 30), CVector3d(10, 120, 30));
    CameraDock* cameraDock = w.getCameraDock();
    cameraDock->show();
    auto* positionX = cameraDock->findChild<QDoubleSpinBox*>("positionX");
    auto* angle = cameraDock->findChild<QDoubleSpinBox*>("cameraAngle");
    ASSERT_TRUE(positionX && angle);
    type(positionX, QString::fromUtf8(d.position));
    const CVector3d origin = w.getRendererPtr()->getGlobalOrigin();
    EXPECT_DOUBLE_EQ(cameras.definitions().at(cameras.getCurrentCameraIndex()).position.m_X + origin.m_X, 636729.5);
    EXPECT_EQ(positionX->text(), "636 729.50") << "the window's one form";
    type(angle, QString::fromUtf8(d.angle));
    EXPECT_DOUBLE_EQ(angle->value(), 25.5);

    // Text that is no number: the field keeps the value it had before the edit (no prefix of
    // the text was taken while typing) and says why, until the next edit.
    type(positionX, QStringLiteral("636729,5x"));
    EXPECT_DOUBLE_EQ(positionX->value(), 636729.5);
    EXPECT_TRUE(NumberFieldMark::isRefused(positionX));
    EXPECT_TRUE(positionX->toolTip().contains("is not a number")) << positionX->toolTip().toStdString();
    ASSERT_FALSE(w.statusHistory().isEmpty());
    EXPECT_TRUE(w.statusHistory().first().contains("636729,5x")) << w.statusHistory().first().toStdString();
    EXPECT_TRUE(w.statusHistory().first().contains("keeps 636 729.50")) << w.statusHistory().first().toStdString();
    type(positionX, QStringLiteral("12"));
    EXPECT_FALSE(NumberFieldMark::isRefused(positionX));
    EXPECT_DOUBLE_EQ(positionX->value(), 12.0);

    // The clipping box's minimum size: the desktop's digit groups read as the number they
    // are, which lies beyond the field's range; the desktop's decimals then fit it.
    w.getClippingBoxDock()->show();
    auto* minimum = w.getClippingBoxDock()->findChild<QDoubleSpinBox*>("minValSb");
    ASSERT_TRUE(minimum);
    const double minimumBefore = minimum->value();
    type(minimum, QString::fromUtf8(d.grouped));
    EXPECT_DOUBLE_EQ(minimum->value(), minimumBefore);
    EXPECT_TRUE(minimum->toolTip().contains("is out of range: the value lies from 0.000 to 1 000.000"))
        << minimum->toolTip().toStdString();
    type(minimum, QString::fromUtf8(d.width));
    EXPECT_DOUBLE_EQ(minimum->value(), 12.5);
    EXPECT_EQ(minimum->text(), "12.500");
    EXPECT_FALSE(NumberFieldMark::isRefused(minimum));

    // A section's width reaches the sections' settings.
    w.getCrossSectionDock()->show();
    auto* width = w.getCrossSectionDock()->findChild<QDoubleSpinBox*>("spinWidth");
    ASSERT_TRUE(width);
    ASSERT_TRUE(width->isEnabled());
    type(width, QString::fromUtf8(d.width));
    EXPECT_DOUBLE_EQ(width->value(), 12.5);
    EXPECT_DOUBLE_EQ(appstate.crossSectionSettings.width, 12.5);

    // Zoom to scale: a scale asks for the zoom; text that is none keeps the dialog open.
    ZoomToScaleDialog* zoom = w.getZoomToScaleDialog();
    QSignalSpy zoomed(zoom, &ZoomToScaleDialog::zoomToScale);
    zoom->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
    type(zoom->scaleEdit(), QStringLiteral("abc"));
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_TRUE(NumberFieldMark::isRefused(zoom->scaleEdit()));
    EXPECT_EQ(zoomed.size(), 0);
    type(zoom->scaleEdit(), QString::fromUtf8(d.scale));
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_DOUBLE_EQ(zoomed[0][0].toDouble(), 0.05);
    EXPECT_FALSE(zoom->isVisible());

    // A value cell of the display options' palette editor.
    auto* palette = w.findChild<paletteeditor*>();
    ASSERT_TRUE(palette);
    QLineEdit* cell = editedValueCell(*palette, 2.0);
    ASSERT_TRUE(cell);
    type(cell, QStringLiteral("1,2,3"));
    EXPECT_TRUE(cell->isVisible()) << "Enter on text that is no number leaves the editor open";
    EXPECT_TRUE(NumberFieldMark::isRefused(cell));
    EXPECT_DOUBLE_EQ(palette->currentColors().data()[0].getValue(), 2.0);
    type(cell, QString::fromUtf8(d.value));
    // The view commits a cell's editor after the Enter has been handled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette->currentColors().data()[0].getValue() == 0.5; }, 10000))
        << palette->currentColors().data()[0].getValue();
    palette->hide();
}

INSTANTIATE_TEST_SUITE_P(Desktops, TypedNumbersInTheWindow, ::testing::ValuesIn(kDesktops),
                         [](const auto& i) { return std::string(i.param.name); });

// On the desktops that group digits with a point, "1.500" is fifteen hundred to the user and
// 1.5 in the window's form: every kind of field refuses it naming both ways and keeps its
// value, while the text a field shows of its own value ("12.500", "1.500") stays that value.
struct PointGroupsDesktop {
    const char* name;
    QLocale locale;
    const char* decimalComma; // 1.5 typed in the desktop's own form
};

const PointGroupsDesktop kPointGroupsDesktops[] = {
    {"German", QLocale(QLocale::German, QLocale::Germany), "1,5"},
    {"Spanish", QLocale(QLocale::Spanish, QLocale::Spain), "1,5"},
    {"Brazilian", QLocale(QLocale::Portuguese, QLocale::Brazil), "1,5"},
};

class TwoWayNumbersInTheWindow : public ::testing::TestWithParam<PointGroupsDesktop> {};

TEST_P(TwoWayNumbersInTheWindow, AreRefusedNamingBothAndTheFieldsOwnTextKept)
{
    const PointGroupsDesktop& d = GetParam();
    const vxtest::UsersQLocale users(d.locale);
    WindowStage stage;
    MainWindow& w = *stage.window;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto namesBoth = [](const QString& why) {
        return why.contains("is read two ways: 1,5 with the point as the decimal point, or 1500 with the point "
                            "between digit groups. Type 1,5 or 1500.");
    };

    // A spin box of two decimals (the camera angle) and one of three (the clipping box's minimum).
    CameraManagerImplementation& cameras = w.getViewWindow()->getCameraManagerImplementation();
    cameras.newCamera();
    cameras.setCurrentCamera(CVector3d(10, 20, 30), CVector3d(10, 120, 30));
    w.getCameraDock()->show();
    auto* angle = w.getCameraDock()->findChild<QDoubleSpinBox*>("cameraAngle");
    ASSERT_TRUE(angle);
    type(angle, QStringLiteral("25"));
    type(angle, QStringLiteral("1.500"));
    EXPECT_DOUBLE_EQ(angle->value(), 25.0);
    EXPECT_TRUE(NumberFieldMark::isRefused(angle));
    EXPECT_TRUE(namesBoth(angle->toolTip())) << angle->toolTip().toStdString();
    ASSERT_FALSE(w.statusHistory().isEmpty());
    EXPECT_TRUE(namesBoth(w.statusHistory().first())) << w.statusHistory().first().toStdString();
    type(angle, QString::fromUtf8(d.decimalComma));
    EXPECT_DOUBLE_EQ(angle->value(), 1.5);
    EXPECT_FALSE(NumberFieldMark::isRefused(angle));

    w.getClippingBoxDock()->show();
    auto* minimum = w.getClippingBoxDock()->findChild<QDoubleSpinBox*>("minValSb");
    ASSERT_TRUE(minimum);
    type(minimum, QString::fromUtf8(d.decimalComma));
    ASSERT_EQ(minimum->text(), "1.500") << "the box's own text of 1.5";
    minimum->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(minimum, Qt::Key_Return);
    angle->setFocus(Qt::OtherFocusReason); // the box left with its own text
    EXPECT_DOUBLE_EQ(minimum->value(), 1.5);
    EXPECT_FALSE(NumberFieldMark::isRefused(minimum));
    type(minimum, QStringLiteral("2.500"));
    EXPECT_DOUBLE_EQ(minimum->value(), 1.5);
    EXPECT_TRUE(minimum->toolTip().contains("\u201c2.500\u201d is read two ways")) << minimum->toolTip().toStdString();

    // A line edit: Zoom to scale shows the scale it was given, and takes it back as shown.
    ZoomToScaleDialog* zoom = w.getZoomToScaleDialog();
    QSignalSpy zoomed(zoom, &ZoomToScaleDialog::zoomToScale);
    zoom->zoomToScaleOutput({{QStringLiteral("scale"), 1.5}});
    zoom->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
    ASSERT_EQ(zoom->scaleEdit()->text(), "1.500");
    zoom->scaleEdit()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(zoom->scaleEdit(), Qt::Key_Return);
    ASSERT_EQ(zoomed.size(), 1);
    EXPECT_DOUBLE_EQ(zoomed[0][0].toDouble(), 1.5);
    zoom->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
    type(zoom->scaleEdit(), QStringLiteral("1.500,0"));
    ASSERT_EQ(zoomed.size(), 2) << "one reading: fifteen hundred";
    EXPECT_DOUBLE_EQ(zoomed[1][0].toDouble(), 1500.0);
    zoom->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(zoom));
    type(zoom->scaleEdit(), QStringLiteral("2.500"));
    EXPECT_TRUE(zoom->isVisible());
    EXPECT_EQ(zoomed.size(), 2);
    EXPECT_TRUE(zoom->scaleEdit()->toolTip().contains("is read two ways")) << zoom->scaleEdit()->toolTip().toStdString();
    zoom->hide();

    // A table cell: the palette editor's value keeps its editor open on the text.
    auto* palette = w.findChild<paletteeditor*>();
    ASSERT_TRUE(palette);
    QLineEdit* cell = editedValueCell(*palette, 1.234);
    ASSERT_TRUE(cell);
    ASSERT_EQ(cell->text(), "1.234");
    type(cell, QStringLiteral("1.500"));
    EXPECT_TRUE(cell->isVisible()) << "Enter on text read two ways leaves the editor open";
    EXPECT_TRUE(namesBoth(cell->toolTip())) << cell->toolTip().toStdString();
    EXPECT_DOUBLE_EQ(palette->currentColors().data()[0].getValue(), 1.234);
    type(cell, QStringLiteral("1.500.000"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return palette->currentColors().data()[0].getValue() == 1500000.0; }, 10000))
        << palette->currentColors().data()[0].getValue();
    palette->hide();
}

INSTANTIATE_TEST_SUITE_P(Desktops, TwoWayNumbersInTheWindow, ::testing::ValuesIn(kPointGroupsDesktops),
                         [](const auto& i) { return std::string(i.param.name); });

// Every spin box the window builds reads with the one reader and shows the one form: none is
// a plain Qt one that would read by its widget's locale (and give 0 or the old value).
TEST(TypedNumbersInTheWindow, EverySpinBoxIsTheWindowsOwn)
{
    WindowStage stage;
    QStringList plain;
    for (QAbstractSpinBox* box : stage.window->findChildren<QAbstractSpinBox*>())
        if (!qobject_cast<QDateTimeEdit*>(box) && !qobject_cast<SpaceDoubleSpinBox*>(box)
            && !qobject_cast<SpaceSpinBox*>(box))
            plain << box->objectName() + " (" + box->metaObject()->className() + ")";
    EXPECT_TRUE(plain.isEmpty()) << plain.join(", ").toStdString();
}

} // namespace
