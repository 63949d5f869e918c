// The page tools in the window offscreen: the document tool bar's tool buttons are enabled
// and start their tools (the sheet not shown: the tool says so and the idle tool stays), and
// the tools' text dialog runs through the window's dialogs, reporting every change.
#include "MainWindowTestSupport.h"

#include "Documents/Document.h"
#include "FunctionStack/FunctionStack.h"
#include "Main/WindowDocument.h"
#include "Main/WindowPageTools.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

TEST(MainWindowPageTools, ToolButtonsAreEnabledAndStartTheirTools)
{
    WindowStage s;
    Document& document = s.window->windowDocument()->document();
    for (QAction* action : {document.ActionAltitudePoint, document.ActionLenghtDirect, document.ActionSolidLine,
                            document.ActionMeasureAngle, document.ActionAddText, document.ActionMoveSheet})
        EXPECT_TRUE(action->isEnabled()) << action->text().toStdString();
    s.window->documentActionClick(4); // "Solid line"
    EXPECT_EQ(s.window->getViewWindow()->getFunctionStack().getFunctionOnTop(), NewLineFunctionId);
    ASSERT_FALSE(s.dialogs.messages.isEmpty());
    EXPECT_TRUE(s.dialogs.messages.last().endsWith("|Function requires displayed document."));
    QCoreApplication::processEvents();
    EXPECT_EQ(s.window->getViewWindow()->getFunctionStack().getFunctionOnTop(), IdleFunctionId);
}

TEST(MainWindowPageTools, TheTextDialogRunsThroughTheWindowsDialogs)
{
    WindowStage s;
    WindowPageTools& tools = s.window->windowDocument()->pageTools();
    QStringList texts;
    QList<bool> customs;
    IPageTextEditor::LiveChanges live;
    live.textChanged = [&](const QString& text) { texts << text; };
    live.settingsChanged = [&](bool custom, const ItemsSettings&) { customs << custom; };
    s.dialogs.onExec = [](QDialog& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>("textEdit"), "ab");
        dialog.findChild<QCheckBox*>("customParamsCB")->click();
    };
    s.dialogs.results = {QDialog::Accepted, QDialog::Rejected};

    EXPECT_EQ(tools.editPageText(false, ItemsSettings(), "x", live), std::optional<QString>("xab"));
    EXPECT_EQ(texts, (QStringList{"xa", "xab"}));
    EXPECT_EQ(customs, QList<bool>{true});
    EXPECT_EQ(tools.editPageText(true, ItemsSettings(), "y", live), std::nullopt);
    EXPECT_EQ(s.dialogs.ran, (QStringList{"PageTextEditDialog", "PageTextEditDialog"}));
}
