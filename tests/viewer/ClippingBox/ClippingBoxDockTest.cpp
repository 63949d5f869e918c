// The clipping-box dock offscreen over the real manager: its form, the view list refilled
// with the views, the reports of the tool for its view only with rounding and re-setting,
// the rotation brought into 0..360, typed sides, reset, push, edit, the clip check box and
// the minimum size.
#include "../CrossSections/BoxTestSupport.h"

#include "ClippingBox/ClippingBoxDock.h"
#include "support/RecordingViewManager.h"
#include "Widgets/SpaceDoubleSpinBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class BoxDockTest : public BoxTest {
protected:
    void SetUp() override
    {
        BoxTest::SetUp();
        dock = std::make_unique<ClippingBoxDock>(*sections, renders);
        dock->setDestCombo(twoViews());
        renders.calls.clear();
    }
    void TearDown() override
    {
        dock.reset();
        BoxTest::TearDown();
    }
    static QMap<int, QString> twoViews() { return {{1, "View 1"}, {2, "View 2"}}; }
    template <class W>
    W* child(const char* name) const
    {
        return dock->findChild<W*>(QLatin1String(name));
    }
    QComboBox* combo() const { return child<QComboBox>("viewCb"); }
    SpaceDoubleSpinBox* field(const char* name) const { return child<SpaceDoubleSpinBox>(name); }
    // What the tool would report for view 1.
    static FunctionOutputValues report(int viewId, double minX, double rotation = 0, int rotating = 0)
    {
        return {{"idViewport", viewId}, {"minX", minX},        {"maxX", 50.0},         {"minY", -25.0},
                {"maxY", 25.0},         {"minZ", -5.0},        {"maxZ", 5.0},          {"positionX", 0},
                {"positionY", 0},       {"positionZ", 0},      {"rotationZ", rotation}, {"isRotationMode", rotating}};
    }
    // The editing tool's activation and a box for view 1 that is the current one.
    void editing()
    {
        sections->onClippingBox();
        dock->resetCurrentClippingBox();
        renders.calls.clear();
    }

    RecordingViewManager renders;
    std::unique_ptr<ClippingBoxDock> dock;
};

TEST_F(BoxDockTest, TheFormHasItsNamedFieldsOfThreeDecimals)
{
    EXPECT_EQ(dock->objectName(), "ClippingBoxDock");
    EXPECT_EQ(dock->windowTitle(), "Clipping box ");
    EXPECT_EQ(dock->minimumWidth(), 251);
    for (const char* name : {"leftSb", "rightSb", "frontSb", "backSb", "topSb", "bottonSb", "rotateSb", "minValSb"}) {
        ASSERT_TRUE(field(name)) << name;
        EXPECT_EQ(field(name)->decimals(), 3) << name;
        EXPECT_EQ(field(name)->singleStep(), 0.1) << name;
    }
    EXPECT_EQ(field("leftSb")->minimum(), -1e9);
    EXPECT_EQ(field("rotateSb")->maximum(), 360.0);
    EXPECT_EQ(field("minValSb")->value(), 1.0);
    EXPECT_EQ(child<QLabel>("label_5")->text(), "Left:");
    EXPECT_EQ(child<QPushButton>("editFuncPb")->text(), "Edit");
    EXPECT_TRUE(child<QCheckBox>("enableCb")->isChecked());
    EXPECT_TRUE(dock->getClippingBoxState());
    for (const char* hidden : {"positionXSb", "positionYSb", "positionZSb"})
        EXPECT_TRUE(field(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(child<QCheckBox>("cutCb")->isHidden());
    EXPECT_FALSE(field("leftSb")->isHidden());
}

TEST_F(BoxDockTest, ChoosingAViewShowsItsBoxMakesItCurrentAndRendersBothViews)
{
    sections->onClippingBox();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(30, 0, 0), 2);
    ASSERT_EQ(dock->getCurrentViewport(), 1);
    combo()->setCurrentIndex(1);
    EXPECT_EQ(dock->getCurrentViewport(), 2);
    EXPECT_EQ(combo()->itemData(1).toInt(), 2);
    EXPECT_NEAR(field("leftSb")->value(), -35, 1e-9);
    EXPECT_EQ(box(2).clippingBoxState, ClippingBoxState::On);
    EXPECT_EQ(box(1).clippingBoxState, ClippingBoxState::Off);
    EXPECT_EQ(renders.calls, QStringList({"render 2 0", "render 1 0"}));

    // A refill keeps the chosen view while it is open, else takes the first.
    dock->setDestCombo({{1, "View 1"}, {2, "View 2"}, {3, "View 3"}});
    EXPECT_EQ(dock->getCurrentViewport(), 2);
    EXPECT_EQ(combo()->count(), 3);
    dock->setDestCombo({{1, "View 1"}, {3, "View 3"}});
    EXPECT_EQ(dock->getCurrentViewport(), 1);
    EXPECT_EQ(combo()->currentText(), "View 1");
}

TEST_F(BoxDockTest, ReportsOfTheChosenViewRoundTheFieldsAndSetTheSidesToTheReport)
{
    editing();
    const double centre = box(1).clippingBoxToGlobal.GetTranslation().m_X;
    dock->clippingBoxOutput(report(3, 1.23456));
    EXPECT_NEAR(field("leftSb")->value(), -50, 1e-9);
    EXPECT_TRUE(renders.calls.isEmpty());

    dock->clippingBoxOutput(report(1, -12.34, 0, 1)); // turning: the fields only
    EXPECT_EQ(field("leftSb")->value(), -12.34);
    EXPECT_NEAR(leftX(1), 0, 1e-9);

    dock->clippingBoxOutput(report(1, 1.23456));
    EXPECT_NEAR(leftX(1), centre + 1.23456, 1e-9);
    // Refilled from the box, 48.76544 wide; the right side reported at 50 stays at the
    // clouds' end.
    EXPECT_NEAR(field("leftSb")->value(), -24.383, 1e-9);
    EXPECT_NEAR(field("rightSb")->value(), 24.383, 1e-9);
    EXPECT_NEAR(rightX(1), 100, 1e-9);

    // Leaving a field reads back the three decimals it shows.
    field("leftSb")->setValue(-10.125);
    QTest::keyClick(field("leftSb"), Qt::Key_Return);
    EXPECT_NEAR(box(1).bbox.m_XMax - box(1).bbox.m_XMin, 24.38272 + 10.125, 1e-9);
}

struct AngleCase {
    const char* name;
    double reported, shown;
};

class BoxDockAngles : public BoxDockTest, public ::testing::WithParamInterface<AngleCase> {};

TEST_P(BoxDockAngles, AreBroughtIntoTheFieldsRangeAndTurnTheBox)
{
    editing();
    dock->clippingBoxOutput(report(1, -50, GetParam().reported));
    EXPECT_NEAR(field("rotateSb")->value(), GetParam().shown, 1e-9);
    EXPECT_NEAR(sections->getClippingBoxAngle(1), GetParam().shown, 1e-9);
}

const AngleCase kAngles[] = {
    {"Negative", -30.5, 329.5},  {"BeyondAFullTurn", 725.25, 5.25}, {"MinusAFullTurn", -360, 360},
    {"Inside", 45, 45},          {"Zero", 0, 0},
};
INSTANTIATE_TEST_SUITE_P(All, BoxDockAngles, ::testing::ValuesIn(kAngles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(BoxDockTest, TheSameAngleAgainTurnsNothing)
{
    editing();
    dock->clippingBoxOutput(report(1, -50, 45));
    sections->changeAngle(1, 10);
    dock->clippingBoxOutput(report(1, -50, 45));
    EXPECT_EQ(sections->getClippingBoxAngle(1), 10.0);
}

TEST_F(BoxDockTest, ATypedSideReachesTheManagerOnlyWhenItsFieldIsLeft)
{
    editing();
    SpaceDoubleSpinBox* left = field("leftSb");
    left->findChild<QLineEdit*>()->selectAll();
    QTest::keyClicks(left, "-20");
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    QTest::keyClick(left, Qt::Key_Return);
    EXPECT_NEAR(leftX(1), 30, 1e-9);
    EXPECT_NEAR(left->value(), -35, 1e-9);
    EXPECT_TRUE(renders.calls.contains("render 1 0"));

    // Without the tool a side is not moved, the field shows the box again, and the refusal
    // says what to do.
    QSignalSpy refused(dock.get(), &ClippingBoxDock::sideRefused);
    sections->offClippingBox();
    left->setValue(-10);
    emit left->editingFinished();
    EXPECT_NEAR(left->value(), -35, 1e-9);
    ASSERT_EQ(refused.size(), 1);
    EXPECT_TRUE(refused[0][0].toString().contains("click Edit, then type the value")) << refused[0][0].toString().toStdString();
    // A field left as the box has it (a refused text keeps the box's value) says nothing more.
    emit left->editingFinished();
    EXPECT_EQ(refused.size(), 1);
}

TEST_F(BoxDockTest, ResetPushAndEditButtons)
{
    editing();
    sections->setClippingBoxPlane(ClippingBoxPlane::Right, CVector3d(10, 0, 0), 1);
    child<QPushButton>("pushPb")->click();
    EXPECT_NEAR(leftX(1), 10, 1e-9);
    EXPECT_NEAR(field("leftSb")->value(), -5, 1e-9);
    EXPECT_TRUE(renders.calls.contains("render 1 0"));

    child<QPushButton>("resetPb")->click();
    EXPECT_NEAR(leftX(1), 0, 1e-9);
    EXPECT_NEAR(rightX(1), 100, 1e-9);
    EXPECT_EQ(box(1).clippingBoxState, ClippingBoxState::On);
    EXPECT_NEAR(field("rightSb")->value(), 50, 1e-9);

    QSignalSpy edit(dock.get(), &ClippingBoxDock::startEditClippingBoxFunction);
    dock->editFuncPbClick(); // animated, as the command clicks it
    ASSERT_TRUE(edit.wait(30000));
    EXPECT_EQ(edit.size(), 1);

    // Without the tool a reset still acts, a push does not.
    sections->offClippingBox();
    // The buttons click animated: the dock acts when the button's click comes.
    QSignalSpy pushed(child<QPushButton>("pushPb"), &QAbstractButton::clicked);
    dock->pushPbClick();
    ASSERT_TRUE(pushed.wait(30000));
    EXPECT_NEAR(rightX(1), 100, 1e-9);
    sections->onClippingBox();
    sections->setClippingBoxPlane(ClippingBoxPlane::Left, CVector3d(40, 0, 0), 1);
    sections->offClippingBox();
    QSignalSpy reset(child<QPushButton>("resetPb"), &QAbstractButton::clicked);
    dock->resetPbClick();
    ASSERT_TRUE(reset.wait(30000));
    EXPECT_NEAR(leftX(1), 0, 1e-9);
}

TEST_F(BoxDockTest, TheClipCheckBoxAndTheMinimumSizeActAtAnyTime)
{
    editing();
    child<QCheckBox>("enableCb")->click();
    EXPECT_FALSE(dock->getClippingBoxState());
    EXPECT_EQ(sections->boxMode(), ClippingBoxMode::OnWithClippedPoints);
    EXPECT_TRUE(view(1)->clippingBoxPlanesInGlobalCoords.isEmpty());
    EXPECT_TRUE(renders.calls.contains("renderAll 0"));
    child<QCheckBox>("enableCb")->click();
    EXPECT_EQ(sections->boxMode(), ClippingBoxMode::OnWithoutClippedPoints);

    field("minValSb")->setValue(5);
    EXPECT_EQ(sections->minimumBoxSize(), 5.0);
}

// The check box shows whether the boxes clip as the manager holds it: a project read that
// turned clipping off (or on) shows so once the dock shows its box again, and a dock made
// then starts with it.
TEST_F(BoxDockTest, TheClipCheckBoxShowsTheStateOfAProjectRead)
{
    editing();
    QTemporaryDir dir;
    const QString project = dir.filePath("project.qvp");
    auto readWith = [&](ClippingBoxMode mode) {
        {
            QSettings qs(project, QSettings::IniFormat);
            qs.setValue("CrossSectionManager/clippingBoxMode", int(mode));
        }
        QSettings qs(project, QSettings::IniFormat);
        sections->readFromSettings(qs);
    };
    QCheckBox& clip = *child<QCheckBox>("enableCb");

    readWith(ClippingBoxMode::OnWithClippedPoints);
    ASSERT_FALSE(sections->clippingBoxesClip());
    dock->showChosenBox();
    EXPECT_FALSE(clip.isChecked());
    EXPECT_FALSE(dock->getClippingBoxState());
    EXPECT_TRUE(view(1)->clippingBoxPlanesInGlobalCoords.isEmpty()) << "nothing clipped, as the box shows";
    ClippingBoxDock fresh(*sections, renders);
    EXPECT_FALSE(fresh.findChild<QCheckBox*>("enableCb")->isChecked());

    // Ticked again by the user: the boxes clip again; a project that clips shows ticked.
    clip.click();
    EXPECT_TRUE(sections->clippingBoxesClip());
    readWith(ClippingBoxMode::OnWithClippedPoints);
    dock->setDestCombo(twoViews());
    EXPECT_FALSE(clip.isChecked()) << "a refilled view list shows the state too";
    readWith(ClippingBoxMode::OnWithoutClippedPoints);
    dock->showChosenBox();
    EXPECT_TRUE(clip.isChecked());
}
