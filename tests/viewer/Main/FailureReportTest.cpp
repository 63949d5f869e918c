// When the failures of an opening are shown: each at once in the message list; those said in
// one step together in one box as soon as the step ends, even while conversions still run; a
// later one in the box still open; after the user closed it, the rest in one box once the work
// has ended; where no box stays open (a run nobody watches), the same two boxes at most.
#include "Main/FailureReport.h"
#include "Main/MainWindowDialogs.h"
#include "Widgets/PlainMessageBox.h"

#include <QCoreApplication>
#include <QPointer>

#include <gtest/gtest.h>

namespace {

// The report with its work's state in `busy`, the boxes it opened (their first text) and the
// last one, real and open until the test closes it as the user does; `keptOpen` false: each box
// is gone as soon as it is shown.
struct Account {
    bool busy = false;
    bool keptOpen = true;
    QStringList listed;
    QStringList boxes;
    QPointer<PlainMessageBox> box;
    FailureReport report{{[this] { return busy; }, [this](const QString& text) { listed << text; },
                          [this](const QString& text) -> PlainMessageBox* {
                              boxes << text;
                              if (!keptOpen)
                                  return nullptr;
                              box = MainWindowDialogs().messageKeptOpen(nullptr, MessageKind::Error, "Error message",
                                                                        text);
                              return box;
                          }}};
    ~Account() { delete box; }

    // The step that said the failures ends, as the event loop takes over again.
    void endStep() { QCoreApplication::processEvents(); }
    QString shown() const { return box && box->isVisible() ? box->informativeText() : QString(); }
};

} // namespace

TEST(FailureReport, AStepsFailuresAreOneBoxAtOnceWhileTheWorkRunsAndLaterOnesJoinItWhileOpen)
{
    Account a;
    a.busy = true;
    a.report.add("a.las: cut short");
    a.report.add("b.las: no LAS header");
    EXPECT_TRUE(a.boxes.isEmpty()) << "not before the step that said them has ended";
    EXPECT_EQ(a.listed, (QStringList{"a.las: cut short", "b.las: no LAS header"})) << "listed at once";
    a.endStep();
    ASSERT_EQ(a.boxes.size(), 1) << "said while the work still runs";
    EXPECT_EQ(a.shown(), "2 files could not be opened:\na.las: cut short\nb.las: no LAS header");
    a.report.add("c.las: cut short");
    a.endStep();
    a.busy = false;
    a.report.workEnded();
    EXPECT_EQ(a.boxes.size(), 1);
    EXPECT_EQ(a.shown(), "3 files could not be opened:\na.las: cut short\nb.las: no LAS header\nc.las: cut short");
    EXPECT_EQ(a.listed.size(), 3);
}

// The user closed the box while the work runs: what fails after waits for one box at the work's
// end, and a failure of the next opening after that is a box of its own at once again.
TEST(FailureReport, AfterTheBoxIsClosedTheRestComeInOneBoxAtTheWorksEnd)
{
    for (const bool keptOpen : {true, false}) {
        SCOPED_TRACE(keptOpen ? "a box that stays open" : "no box stays open");
        Account a;
        a.keptOpen = keptOpen;
        a.busy = true;
        a.report.add("a.las: cut short");
        a.endStep();
        ASSERT_EQ(a.boxes, QStringList{"a.las: cut short"});
        if (a.box)
            a.box->close();
        a.endStep();
        a.report.add("b.las: cut short");
        a.endStep();
        a.report.add("c.las: cut short");
        a.endStep();
        a.report.settle();
        EXPECT_EQ(a.boxes.size(), 1) << "no box per failure while the work runs";
        a.busy = false;
        a.report.workEnded();
        ASSERT_EQ(a.boxes.size(), 2);
        EXPECT_EQ(a.boxes[1], "2 files could not be opened:\nb.las: cut short\nc.las: cut short");
        if (a.box)
            a.box->close();
        a.endStep();
        a.report.workEnded();
        EXPECT_EQ(a.boxes.size(), 2) << "nothing held, nothing shown";
        a.report.add("d.las: missing");
        a.endStep();
        EXPECT_EQ(a.boxes.size(), 3);
        EXPECT_EQ(a.boxes.last(), "d.las: missing");
        EXPECT_EQ(a.listed.size(), 4);
    }
}
