// The tests' watch over the window in front: what the test's look closes is closed at once;
// a window it never closes is closed once the bound passes, and the test fails saying what it
// waited for and what it saw, so that no dialog's loop holds a test for ever.
#include "support/ModalWatch.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(ModalWatch, ClosesWhatItsLookLeavesOnceTheBoundPassesAndFailsSayingWhatItSaw)
{
    QDialog dialog;
    dialog.setWindowTitle("Density map");
    int looks = 0;
    QElapsedTimer clock;
    clock.start();
    int result = QDialog::Accepted;
    bool overran = false;
    EXPECT_NONFATAL_FAILURE(
        {
            ModalWatch watch(
                "the frame settled",
                [&](QWidget* front) {
                    ++looks;
                    watch.saw(QStringLiteral("%1 at look %2").arg(front->windowTitle()).arg(looks));
                },
                300, 10);
            result = dialog.exec();
            overran = watch.overran();
        },
        "not within 300 ms: the frame settled; saw Density map at look");
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(overran);
    EXPECT_GE(clock.elapsed(), 300);
    EXPECT_GT(looks, 0);
    EXPECT_FALSE(dialog.isVisible());
}

TEST(ModalWatch, WhatItsLookClosesEndsAtOnceBoxAfterBoxWithoutAFailure)
{
    QStringList seen;
    ModalWatch watch("each box read", [&](QWidget* front) {
        if (auto* box = qobject_cast<QMessageBox*>(front)) {
            seen << box->text();
            box->accept();
        }
    });
    for (const QString text : {"first", "second"}) {
        QMessageBox box(QMessageBox::Information, "title", text, QMessageBox::Ok);
        box.exec();
    }
    EXPECT_EQ(seen, QStringList({"first", "second"}));
    EXPECT_FALSE(watch.overran());
}
