// The function-stack widget: its rows follow the stack's signals, newest on top and the only
// one enabled.
#include "FunctionStack/Dialogs/FunctionStackWidget.h"
#include "FunctionStack/Dialogs/FunctionWidget.h"
#include "../ToolTestSupport.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Flattens each row to "name|status", top row first, and marks disabled rows with "(off)", so one
// comparison covers order, texts and enabled state.
QStringList rowTexts(const FunctionStackWidget& widget)
{
    QStringList texts;
    for (FunctionWidget* row : widget.rows())
        texts << row->name() + "|" + row->status() + (row->isEnabled() ? "" : " (off)");
    return texts;
}

TEST(FunctionStackWidget, TheNewestRowIsOnTopAndTheOnlyOneEnabled)
{
    FunctionStackWidget widget;
    EXPECT_EQ(widget.objectName(), "FunctionStackWidget");
    EXPECT_EQ(widget.minimumSize(), QSize(128, 64));
    EXPECT_EQ(widget.maximumWidth(), 128);
    widget.pushFunction("Idle", "ok");
    widget.pushFunction("Distance", "Define first point");
    widget.pushFunction("Zoom rect", "Zoom rect");
    EXPECT_EQ(rowTexts(widget),
              (QStringList{"Zoom rect|Zoom rect", "Distance|Define first point (off)", "Idle|ok (off)"}));
    // Popping removes the top row and must enable the one below it, otherwise no row would be
    // active.
    widget.popFunction();
    EXPECT_EQ(rowTexts(widget), (QStringList{"Distance|Define first point", "Idle|ok (off)"}));
    widget.popFunction();
    widget.popFunction();
    widget.popFunction(); // nothing left: nothing happens
    EXPECT_TRUE(widget.rows().isEmpty());
}

TEST(FunctionStackWidget, ARowHasItsForm)
{
    FunctionWidget row;
    auto* title = row.findChild<QLabel*>("labelTitle");
    auto* status = row.findChild<QLabel*>("labelStatus");
    // Checked with ASSERT because the lines below dereference both pointers, and findChild()
    // returns null when no child has that name.
    ASSERT_TRUE(title && status);
    EXPECT_EQ(title->text(), "Function");
    EXPECT_EQ(status->text(), "Define first point");
    EXPECT_EQ(title->font().pointSize(), 6);
    EXPECT_TRUE(title->font().bold());
    EXPECT_EQ(status->font().pointSize(), 7);
}

TEST(FunctionStackWidget, FollowsTheTwoLevelStack)
{
    FakeContext ctx;
    FunctionStackWidget widget;
    // Connected before startStack(), so that the push of the idle tool already reaches the widget.
    QObject::connect(ctx.stack.get(), &FunctionStack::functionPushed, &widget, &FunctionStackWidget::pushFunction);
    QObject::connect(ctx.stack.get(), &FunctionStack::functionPopped, &widget, &FunctionStackWidget::popFunction);
    ctx.startStack();
    // Zooming is a temporary tool placed above the idle one, which stays in the list, disabled.
    ctx.stack->startZoomRectFunction();
    EXPECT_EQ(rowTexts(widget), (QStringList{"Zoom rect|Zoom rect", "Idle|ok (off)"}));
    ctx.stack->startCenterOnPointFunction(); // an editing tool ends both
    EXPECT_EQ(rowTexts(widget), QStringList{"Center on point|Select point"});
    // The stack never stays empty: once its last tool is popped, the idle tool is pushed again and
    // appears as a new row.
    ctx.stack->popFunction(); // Escape on the last tool
    EXPECT_EQ(rowTexts(widget), QStringList{"Idle|ok"});
}

} // namespace
