/*
 * Checks the viewer's small widgets through their public calls, their signals and the events a
 * user would cause. Messages and status lines go to a recorder that a test installs before the
 * action it watches, so that no real box stops the run. Tests of the number fields set the user's
 * locale first, to show that typed text is read in its forms while the display stays the same.
 * Where time matters, a clock variable stands in for the real one, and a blocking dialog is ended
 * by a timer queued before it opens.
 */
#include "GpuInfo/GraphicCardInfo.h"
#include "Widgets/ElidedLabel.h"
#include "Widgets/GraphicsInfoDialog.h"
#include "Widgets/InactivityWatcher.h"
#include "Widgets/ModalProgressDialog.h"
#include "Widgets/SaveComboBox.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/SpaceDoubleSpinBox.h"
#include "Widgets/SpaceSpinBox.h"
#include "Widgets/UserMessages.h"
#include "Widgets/WaitDialog.h"

#include "support/RecordingNotifier.h"
#include "support/UsersQLocale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Answers every message box at once and remembers it, while installed.
struct RecordedMessages : RecordingNotifier {
    // Installed for the object's own lifetime: a test declares it before the action whose messages
    // it reads, and the destructor takes it out so that no pointer to a dead recorder stays
    // behind.
    RecordedMessages() { UserMessages::install(this); }
    ~RecordedMessages() override { UserMessages::install(nullptr); }
};
// The texts of the list in order, with a separator shown as "---". QComboBox keeps a separator as
// an ordinary entry and marks it by its accessible description, so it is told by that role and not
// by its text.
QStringList entries(const QComboBox& c)
{
    QStringList texts;
    for (int i = 0; i < c.count(); ++i)
        texts << (c.itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator"
                      ? QStringLiteral("---")
                      : c.itemText(i));
    return texts;
}

} // namespace

// --- SaveComboBox ----------------------------------------------------------------------

TEST(SaveComboBox, StartsWithTheFixedEntriesAndNoCurrentEntry)
{
    SaveComboBox c;
    EXPECT_THAT(entries(c), ElementsAre("---", "Save", "Save as..", "Delete", "Export", "Import"));
    EXPECT_EQ(c.currentIndex(), -1);
    // An empty list also gives 0 here, so this index does not prove that there is a name;
    // countItems does, as it leaves out the separator and the commands.
    EXPECT_EQ(c.getLastItemIndex(), 0);
    EXPECT_EQ(c.countItems(), 0);
}

TEST(SaveComboBox, AddedNamesComeBeforeTheSeparatorAndTheNewOneIsCurrent)
{
    SaveComboBox c;
    EXPECT_TRUE(c.addItem("A"));
    EXPECT_THAT(entries(c), ElementsAre("A", "---", "Save", "Save as..", "Delete", "Export", "Import"));
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_EQ(c.getLastItemIndex(), 0);

    c.addItems2({"B", "C"});
    // The names are now A, B, C, D, so the new one is at index 3.
    EXPECT_TRUE(c.addItem("D"));
    EXPECT_EQ(c.currentText(), "D");
    EXPECT_EQ(c.getLastItemIndex(), 3);
    // The list becomes A, B, C, D, B. The index is looked up by text, so it gives the B at 1 and
    // not the one just added at 4.
    EXPECT_TRUE(c.addItem("B")) << "duplicates are accepted";
    EXPECT_EQ(c.getLastItemIndex(), 1) << "the first entry of that text";
    EXPECT_EQ(c.countItems(), 5);

    c.clear2();
    EXPECT_THAT(entries(c), ElementsAre("---", "Save", "Save as..", "Delete", "Export", "Import"));
}

TEST(SaveComboBox, RemovingSelectsTheFirstEntryAndAnUnknownNameIsReported)
{
    RecordedMessages messages;
    SaveComboBox c;
    c.addItems2({"A", "B", "A"});
    // Points at the second A, so that the fall back to 0 after the removal can be seen.
    c.setLastItemIndex(2);

    // One entry goes per call: of A, B, A the first A is removed and the second stays.
    EXPECT_TRUE(c.removeItem("A"));
    EXPECT_EQ(c.getItems(), QStringList({"B", "A"}));
    EXPECT_EQ(c.getLastItemIndex(), 0);
    EXPECT_EQ(c.currentIndex(), 0);
    EXPECT_TRUE(messages.messages.isEmpty());

    EXPECT_FALSE(c.removeItem("Z"));
    EXPECT_THAT(messages.messageTexts(), ElementsAre("Element not found|Element not found"));
    EXPECT_EQ(c.getItems(), QStringList({"B", "A"}));
}

TEST(SaveComboBox, ChoosingAnEntryEmitsItsCommandOrTheLayoutName)
{
    SaveComboBox c;
    // The first name is the same as a command's text, to show which of the two wins.
    c.addItems2({"Save", "Layout 1"});
    QSignalSpy save(&c, &SaveComboBox::saveSignal);
    QSignalSpy saveAs(&c, &SaveComboBox::saveAsSignal);
    QSignalSpy del(&c, &SaveComboBox::deleteSignal);
    QSignalSpy exp(&c, &SaveComboBox::exportSignal);
    QSignalSpy imp(&c, &SaveComboBox::importSignal);
    QSignalSpy item(&c, &SaveComboBox::itemSignal);

    // Emits the combo box's own signal in place of a user's choice. Six texts give six signals,
    // one each: five commands and one layout name.
    for (const char* text : {"Save", "Layout 1", "Save as..", "Delete", "Export", "Import"})
        emit c.textActivated(text);

    EXPECT_EQ(save.size(), 1) << "a layout named like a command acts as that command";
    EXPECT_EQ(saveAs.size(), 1);
    EXPECT_EQ(del.size(), 1);
    EXPECT_EQ(exp.size(), 1);
    EXPECT_EQ(imp.size(), 1);
    ASSERT_EQ(item.size(), 1);
    EXPECT_EQ(item[0][0].toString(), "Layout 1");
}

TEST(SaveComboBox, CopyTakesNamesLastIndexAndPath)
{
    SaveComboBox a, b;
    a.addItems2({"x", "y"});
    a.setLastItemIndex(1);
    a.setPath("/layouts");
    // The target holds a name beforehand, to show that the copy replaces the list and does not add
    // to it.
    b.addItems2({"old"});
    b.copyCombo(&a);
    EXPECT_EQ(b.getItems(), QStringList({"x", "y"}));
    EXPECT_EQ(b.getLastItemIndex(), 1);
    EXPECT_EQ(b.getPath(), "/layouts");
}

// --- SpaceDoubleSpinBox ----------------------------------------------------------------

// A bar of such labels fits any width: a long text neither widens the layout nor is lost; it
// is cut in the middle to the width given, and shows more when the label grows.
TEST(ElidedLabel, ShowsWhatItsWidthAllowsAndKeepsTheWholeText)
{
    QWidget bar;
    auto* layout = new QHBoxLayout(&bar);
    auto* label = new ElidedLabel;
    layout->addWidget(label);
    const QString whole = "The start of a message far wider than any status bar, " + QString(400, 'x') + " and its end";
    // A line break becomes a space, so the label stays one line high, and wholeText gives the
    // changed text.
    label->setWholeText("two\nlines");
    EXPECT_EQ(label->wholeText(), "two lines");
    label->setWholeText(whole);
    EXPECT_EQ(label->wholeText(), whole);
    EXPECT_LT(bar.minimumSizeHint().width(), 100) << "the text does not widen the layout";

    bar.resize(300, 40);
    bar.show();
    // Applies the new width at once; otherwise the label would keep its old size until the event
    // loop handled the layout request.
    layout->activate();
    const QString narrow = label->text();
    EXPECT_TRUE(narrow.contains(QChar(0x2026))) << narrow.toStdString();
    EXPECT_TRUE(narrow.startsWith("The start")) << narrow.toStdString();
    EXPECT_TRUE(narrow.endsWith("its end")) << narrow.toStdString();
    EXPECT_LE(label->fontMetrics().horizontalAdvance(narrow), label->width());

    bar.resize(900, 40);
    layout->activate();
    EXPECT_GT(label->text().size(), narrow.size()) << "more is shown once it grows";
    // Wide enough for the whole text, so the cut and its ellipsis must be gone.
    bar.resize(100000, 40);
    layout->activate();
    EXPECT_EQ(label->text(), whole);
}

TEST(SpaceDoubleSpinBox, ShowsDigitGroupsAndReadsTypedText)
{
    // French writes a decimal comma, yet the text below must show a point and plain spaces between
    // the groups. Reading takes both marks: "12 345.5" and "12 345,5" give the same value.
    const vxtest::UsersQLocale french(QLocale(QLocale::French, QLocale::France));
    SpaceDoubleSpinBox s;
    s.setRange(-1e12, 1e12);
    s.setValue(1234567.891);
    EXPECT_EQ(s.text(), "1 234 567.89") << "the window's form on every desktop";
    EXPECT_EQ(s.valueFromText("12 345.5"), 12345.5);
    EXPECT_EQ(s.valueFromText("12 345,5"), 12345.5);

    // Setting the editor's text and then calling interpretText does what typing and leaving the
    // field would do.
    s.findChild<QLineEdit*>()->setText("9 876 543,21");
    s.interpretText();
    EXPECT_DOUBLE_EQ(s.value(), 9876543.21);

    QString typed = "12 345.5";
    int pos = int(typed.size());
    EXPECT_EQ(s.validate(typed, pos), QValidator::Acceptable);
    // Intermediate lets the user go on typing; Invalid would make the editor drop the keystroke.
    typed = "abc";
    EXPECT_EQ(s.validate(typed, pos), QValidator::Intermediate) << "typed, and refused when the edit ends";
}

// Text that is no number, or out of range, ends its edit with the value kept, never 0: the
// box is marked, its tool tip and the status line say why, and the next edit takes the mark.
TEST(SpaceDoubleSpinBox, RefusesTextThatIsNoNumberAndSaysSo)
{
    RecordedMessages recorded;
    const vxtest::UsersQLocale polish(QLocale(QLocale::Polish, QLocale::Poland));
    SpaceDoubleSpinBox s;
    s.setRange(-1000, 1000);
    s.setToolTip("Left side");
    s.setValue(12.5);
    auto* edit = s.findChild<QLineEdit*>();
    // One text for each way to fail: no number at all, two commas, and a number above the maximum
    // of 1000.
    for (const char* typed : {"abc", "1,2,3", "5 000"}) {
        SCOPED_TRACE(typed);
        edit->setText(typed);
        s.interpretText();
        EXPECT_DOUBLE_EQ(s.value(), 12.5);
        EXPECT_TRUE(NumberFieldMark::isRefused(&s));
        ASSERT_FALSE(recorded.statuses.isEmpty());
        EXPECT_TRUE(recorded.statuses.last().text.contains(typed)) << recorded.statuses.last().text.toStdString();
        EXPECT_TRUE(recorded.statuses.last().text.endsWith("The field keeps 12.50."));
        EXPECT_EQ(s.toolTip(), recorded.statuses.last().text);
    }
    // The last text was "5 000", so this message is the one about the range, with its limits in
    // the field's own form.
    EXPECT_TRUE(recorded.statuses.last().text.contains("out of range: the value lies from -1 000.00 to 1 000.00"));
    // A single key takes the mark away and brings back the tool tip set before the refusal, so the
    // field has to remember it.
    QTest::keyClick(edit, Qt::Key_1);
    EXPECT_FALSE(NumberFieldMark::isRefused(&s));
    EXPECT_EQ(s.toolTip(), "Left side");
}

TEST(SpaceSpinBox, ShowsDigitGroupsAndTakesOnlyWholeNumbersInItsRange)
{
    RecordedMessages recorded;
    const vxtest::UsersQLocale swiss(QLocale(QLocale::German, QLocale::Switzerland));
    SpaceSpinBox s;
    s.setRange(-5000, 5000);
    s.setValue(-1234);
    EXPECT_EQ(s.text(), "-1 234");
    auto* edit = s.findChild<QLineEdit*>();
    // The apostrophe is the Swiss group mark, so this reads as 4321, which lies inside the range.
    edit->setText("4'321");
    s.interpretText();
    EXPECT_EQ(s.value(), 4321);
    // Each text fails for its own reason: a fraction, a value above 5000, and no number. The value
    // stays 4321 throughout, and one status line per refusal is expected below, in this order.
    for (const char* typed : {"2.5", "9 999", "x"}) {
        SCOPED_TRACE(typed);
        edit->setText(typed);
        s.interpretText();
        EXPECT_EQ(s.value(), 4321);
        EXPECT_TRUE(NumberFieldMark::isRefused(&s));
    }
    ASSERT_EQ(recorded.statuses.size(), 3);
    EXPECT_TRUE(recorded.statuses[0].text.contains("is not a whole number"));
    EXPECT_TRUE(recorded.statuses[1].text.contains("out of range"));
    EXPECT_TRUE(recorded.statuses[2].text.contains("is not a number"));
}

// A field of three decimals shows them all, so that leaving it reads back the same value.
TEST(SpaceDoubleSpinBox, ShowsItsOwnDecimalsAndKeepsTheValueWhenLeft)
{
    SpaceDoubleSpinBox s;
    s.setRange(-1e9, 1e9);
    // Must come before setValue, which rounds to the decimals in force: 1.23456 becomes 1.235 with
    // three of them.
    s.setDecimals(3);
    s.setValue(1.23456);
    EXPECT_EQ(s.text(), "1.235");
    EXPECT_DOUBLE_EQ(s.value(), 1.235);
    // Reads the shown text back. Had it fewer decimals than the value, leaving the field unchanged
    // would alter the value.
    s.interpretText();
    EXPECT_DOUBLE_EQ(s.value(), 1.235);
    s.setValue(-1234.5);
    EXPECT_EQ(s.text(), "-1 234.500");
}

// --- WaitDialog ------------------------------------------------------------------------

TEST(WaitDialog, ShowsItsTextsAndHidesCancelUnlessOffered)
{
    WaitDialog plain("Classification", "Working", false);
    WaitDialog cancellable("Classification", "Working", true);
    EXPECT_EQ(plain.objectName(), "WaitDialog");
    EXPECT_EQ(plain.windowTitle(), "Classification");
    EXPECT_EQ(plain.label()->text(), "Working");
    EXPECT_EQ(plain.size(), QSize(259, 77));
    EXPECT_TRUE(plain.isModal());
    EXPECT_FALSE(plain.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // The dialogs are not shown here, so isVisible would be false for both buttons; isHidden tells
    // whether the button itself was hidden.
    EXPECT_TRUE(plain.cancelButton()->isHidden());
    EXPECT_FALSE(cancellable.cancelButton()->isHidden());
}

TEST(WaitDialog, BlockingDialogReturnsAtOnceWithoutARunningOperation)
{
    WaitDialog d("t", "x");
    // Nothing was started, so there is nothing to wait for; if this call blocked, no event would
    // end it.
    d.showBlockingDialog();
    EXPECT_FALSE(d.isVisible());

    d.operationStarted();
    d.operationFinished(); // the worker was faster than the caller
    d.showBlockingDialog();
    EXPECT_FALSE(d.isVisible());
}

TEST(WaitDialog, BlocksUntilTheOperationFinishesAndCancelOnlySignals)
{
    RecordedMessages messages;
    WaitDialog d("t", "x", true);
    QSignalSpy cancelled(&d, &WaitDialog::cancel);
    bool visibleAfterCancel = false;
    // Must come before showBlockingDialog, which returns at once when no operation is running.
    d.operationStarted();
    // Queued now but run by the dialog's own event loop, so the steps inside act on the open
    // dialog while the call below blocks.
    QTimer::singleShot(0, &d, [&] {
        d.cancelButton()->click();
        // Escape and the window's close ask the same, and do not end the wait either.
        QTest::keyClick(&d, Qt::Key_Escape);
        d.close();
        visibleAfterCancel = d.isVisible();
        // This ends the wait; the three requests to cancel before it leave the dialog open.
        d.operationFinishedWithException("GPU lost");
    });
    d.showBlockingDialog();

    // One signal each for the button, Escape and the window's close.
    EXPECT_EQ(cancelled.size(), 3);
    EXPECT_TRUE(visibleAfterCancel);
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.isOperationInProgress());
    // The result is Accepted even after a cancel request and an exception, so a caller cannot tell
    // either from it.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_THAT(messages.messageTexts(), ElementsAre("Exception|GPU lost"));

    messages.clear();
    // An empty text brings up no box. The recorder was cleared just before, so the earlier message
    // does not count.
    d.operationFinishedWithException("");
    EXPECT_TRUE(messages.messages.isEmpty());
}

// --- ModalProgressDialog ---------------------------------------------------------------

TEST(ModalProgressDialog, ClampsTheProgressAndHidesAtTheEnd)
{
    ModalProgressDialog d;
    EXPECT_EQ(d.objectName(), "ModalProgressDialog");
    EXPECT_EQ(d.progressBar()->value(), 24);
    EXPECT_FALSE(d.progressBar()->isTextVisible());

    // Below the range the bar is held at 0, and the call shows the dialog by itself: the test
    // never calls show.
    d.updateProgress(-3);
    EXPECT_EQ(d.progressBar()->value(), 0);
    EXPECT_TRUE(d.isVisible());
    d.updateProgress(40);
    EXPECT_EQ(d.progressBar()->value(), 40);
    EXPECT_TRUE(d.isVisible());
    // Above the range the bar is held at 100, and reaching that end hides the dialog.
    d.updateProgress(150);
    EXPECT_EQ(d.progressBar()->value(), 100);
    EXPECT_FALSE(d.isVisible());
}

// --- GraphicsInfoDialog ----------------------------------------------------------------

TEST(GraphicsInfoDialog, ShowsGeneralOrDetailedProbeText)
{
    GraphicCardInfo info;
    GraphicsInfoDialog d(nullptr, &info);
    EXPECT_EQ(d.objectName(), "GraphicsInfoDialog");
    EXPECT_EQ(d.windowTitle(), "System graphics info");
    EXPECT_EQ(d.size(), QSize(320, 250));
    EXPECT_EQ(d.windowModality(), Qt::ApplicationModal);
    EXPECT_TRUE(d.textField()->isReadOnly());
    EXPECT_TRUE(d.generalButton()->isChecked());
    EXPECT_EQ(d.textField()->toPlainText().split('\n').size(), 7);
    EXPECT_TRUE(d.textField()->toPlainText().startsWith("Vendor: unknown"));

    d.detailedButton()->click();
    EXPECT_EQ(d.textField()->toPlainText().split('\n').size(), 15);
    // The cursor is at the start, so the longer text is read from its first line and not from its
    // end.
    EXPECT_EQ(d.textField()->textCursor().position(), 0);
    d.generalButton()->click();
    EXPECT_EQ(d.textField()->toPlainText().split('\n').size(), 7);
}

// --- InactivityWatcher -----------------------------------------------------------------

TEST(InactivityWatcher, ReportsOnceAfterHalfASecondOfQuiet)
{
    InactivityWatcher w;
    qint64 now = 0;
    // Time in milliseconds moves only when the test sets the variable, and no event loop runs
    // here, so the checks are made by the calls to tick.
    w.setClock([&] { return now; });
    QSignalSpy detected(&w, &InactivityWatcher::inactivityDetected);

    w.tick();
    EXPECT_TRUE(detected.isEmpty()) << "nothing is watched before postpone";

    w.postpone();
    EXPECT_TRUE(w.isDetectingInactivity());
    now = 499;
    w.tick();
    EXPECT_TRUE(detected.isEmpty());
    // The limit itself counts as quiet: 499 ms is too short and 500 ms is enough.
    now = 500;
    w.tick();
    EXPECT_EQ(detected.size(), 1);
    EXPECT_FALSE(w.isDetectingInactivity());
    // A report ends the watch, so however much later the next tick comes, there is no second one
    // until postpone is called again.
    now = 5000;
    w.tick();
    EXPECT_EQ(detected.size(), 1);

    // The quiet time now counts from 5000: at 5499 it has lasted 499 ms, at 5600 it has lasted 600
    // ms and is reported.
    w.postpone(); // restarts the quiet time
    now = 5499;
    w.tick();
    EXPECT_EQ(detected.size(), 1);
    now = 5600;
    w.tick();
    EXPECT_EQ(detected.size(), 2);
}

TEST(InactivityWatcher, DetectsThroughItsOwnTimerAfterRepeatedPostpones)
{
    InactivityWatcher w;
    qint64 now = 0;
    w.setClock([&] { return now; });
    QSignalSpy detected(&w, &InactivityWatcher::inactivityDetected);
    // Several calls in a row still lead to one report, not one for each call.
    w.postpone();
    w.postpone();
    w.postpone();
    now = 550; // the next timer tick finds the quiet time over
    // Here the event loop runs and the watcher's own timer does the check, with no call to tick.
    ASSERT_TRUE(detected.wait(30000));
    EXPECT_EQ(detected.size(), 1);
}

// --- Message boxes -----------------------------------------------------------------------

TEST(UserMessages, ABoxWithoutANotifierIsAnErrorThatNamesTheSlot)
{
    // No recorder is installed in this test, so the message about the unknown name has nowhere to
    // go and the call throws.
    SaveComboBox c;
    EXPECT_THAT([&] { c.removeItem("Z"); },
                ::testing::ThrowsMessage<std::logic_error>(::testing::HasSubstr("UserMessages::install")));
}
