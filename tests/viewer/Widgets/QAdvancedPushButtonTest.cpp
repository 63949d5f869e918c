/*
 * Drives a tool bar button with made-up mouse and hover events and checks what it reports. The
 * press test runs once for each row of a table: the button must send one character for the
 * modifiers held, then a single click later, when its animation ends. The hover test writes
 * one-colour pictures to a temporary directory, gives them to the button and reads a pixel back to
 * tell which icon is in use.
 */
#include "Widgets/QAdvancedPushButton.h"

#include <QPainter>
#include <QPixmap>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct Press {
    // Becomes part of the test's name, so it must be unique in the table and hold nothing but
    // letters, digits and underscores.
    const char* name;
    Qt::MouseButton button;
    Qt::KeyboardModifiers modifiers;
    char key;
};

// Shift gives 's' and Ctrl gives 'c' when held alone with the left button; both together, Alt, or
// another mouse button give 'n'.
const Press kPresses[] = {
    {"LeftAlone", Qt::LeftButton, Qt::NoModifier, 'n'},
    {"LeftShift", Qt::LeftButton, Qt::ShiftModifier, 's'},
    {"LeftCtrl", Qt::LeftButton, Qt::ControlModifier, 'c'},
    {"LeftShiftCtrl", Qt::LeftButton, Qt::ShiftModifier | Qt::ControlModifier, 'n'},
    {"LeftAlt", Qt::LeftButton, Qt::AltModifier, 'n'},
    {"RightShift", Qt::RightButton, Qt::ShiftModifier, 'n'},
    {"MiddleCtrl", Qt::MiddleButton, Qt::ControlModifier, 'n'},
};

class AdvancedButtonPress : public ::testing::TestWithParam<Press> {};

// A one-colour picture file, so that the icon in use can be told by its colour.
QString writeIcon(const QTemporaryDir& dir, const QString& name, const QColor& colour)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(colour);
    const QString path = dir.filePath(name);
    pixmap.save(path, "PNG");
    return path;
}

QColor iconColour(const QAbstractButton& button)
{
    return button.icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

} // namespace

TEST_P(AdvancedButtonPress, ReportsItsModifierAndClicksOnce)
{
    const Press& p = GetParam();
    QAdvancedPushButton button{QIcon(), QString()};
    button.resize(32, 32);
    EXPECT_EQ(button.accessibleName(), "toolBarButton");
    // Both spies must be connected before the press, or the report would be missed.
    QSignalSpy keys(&button, &QAdvancedPushButton::clickWithModifier);
    QSignalSpy clicks(&button, &QAbstractButton::clicked);

    QTest::mousePress(&button, p.button, p.modifiers, QPoint(16, 16));
    QTest::mouseRelease(&button, p.button, p.modifiers, QPoint(16, 16));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys.at(0).at(0).value<char>(), p.key);
    EXPECT_EQ(clicks.size(), 0) << "the click is animated: it comes when the animation ends";
    // The wait runs the event loop the animation needs and returns as soon as the click comes; the
    // 30 seconds are just the upper bound.
    ASSERT_TRUE(clicks.wait(30000));
    // The animation is over (the button is up again): nothing is left to click.
    EXPECT_FALSE(button.isDown());
    EXPECT_EQ(clicks.size(), 1) << "a release during the animation does not click a second time";
}

INSTANTIATE_TEST_SUITE_P(All, AdvancedButtonPress, ::testing::ValuesIn(kPresses),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(AdvancedButton, SwapsToTheHoverIconWhileThePointerIsOverIt)
{
    QTemporaryDir dir;
    const QString normal = writeIcon(dir, "normal.png", Qt::red);
    const QString hover = writeIcon(dir, "hover.png", Qt::green);
    QAdvancedPushButton button{QIcon(normal), QString()};
    button.setDefaultIcon(normal);
    button.setHoverIcon(hover);

    // Sent straight to the button, so the test needs neither a shown window nor a real pointer.
    QEvent enter(QEvent::HoverEnter);
    EXPECT_TRUE(QCoreApplication::sendEvent(&button, &enter));
    EXPECT_EQ(iconColour(button), QColor(Qt::green));
    QEvent leave(QEvent::HoverLeave);
    EXPECT_TRUE(QCoreApplication::sendEvent(&button, &leave));
    EXPECT_EQ(iconColour(button), QColor(Qt::red));

    // Without a hover icon the pointer changes nothing.
    QAdvancedPushButton plain{QIcon(normal), QString()};
    QEvent again(QEvent::HoverEnter);
    EXPECT_TRUE(QCoreApplication::sendEvent(&plain, &again));
    EXPECT_EQ(iconColour(plain), QColor(Qt::red));
}
