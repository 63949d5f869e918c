#include "Common/QtMessageHold.h"

#include "MessageCapture.h"

#include <QLoggingCategory>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

TEST(QtMessageHold, HeldMessagesGoOnInOrderWhenTheHoldEndsBarThoseTaken)
{
    MessageCapture capture;
    {
        QtMessageHold hold;
        qWarning("first");
        qWarning("QOpenGLWidget is not supported on this platform.");
        qDebug("second");
        EXPECT_TRUE(capture.seen().isEmpty());
        EXPECT_TRUE(hold.take(QStringLiteral("is not supported")));
        EXPECT_FALSE(hold.take(QStringLiteral("is not supported")));
    }
    EXPECT_EQ(capture.taken(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}

// A start that ends because the platform cannot show the views names Qt's reason in its own
// line: the hold gives what was said with its kind and category (the reason is chosen by
// them), and nothing held is said after it is dropped.
TEST(QtMessageHold, HeldMessagesAreGivenWithKindAndCategoryAndADroppedHoldSaysNothing)
{
    MessageCapture capture;
    {
        QtMessageHold hold;
        EXPECT_TRUE(hold.held().isEmpty());
        qDebug("connecting");
        QLoggingCategory xcb("qt.qpa.xcb");
        qCWarning(xcb, "could not connect to display :99");
        qCritical("later");
        const QList<QtMessageHold::Message> held = hold.held();
        ASSERT_EQ(held.size(), 3);
        EXPECT_EQ(held[0].type, QtDebugMsg);
        EXPECT_EQ(held[0].category, QStringLiteral("default"));
        EXPECT_EQ(held[1].type, QtWarningMsg);
        EXPECT_EQ(held[1].category, QStringLiteral("qt.qpa.xcb"));
        EXPECT_EQ(held[1].text, QStringLiteral("could not connect to display :99"));
        EXPECT_EQ(held[2].type, QtCriticalMsg);
        hold.dropAll();
        EXPECT_TRUE(hold.held().isEmpty());
    }
    EXPECT_TRUE(capture.taken().isEmpty());
}

// Qt's own threads say things while start-up holds its messages: none is lost, whether it
// comes while the hold is in force or just as it ends.
TEST(QtMessageHold, MessagesOfOtherThreadsAreHeldOrSaidAcrossHoldsThatComeAndGo)
{
    MessageCapture capture;
    constexpr int kThreads = 4;
    constexpr int kMessages = 2000;
    std::atomic<int> running{kThreads};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&running] {
            for (int i = 0; i < kMessages; ++i)
                qDebug("from a thread");
            --running;
        });
    }
    while (running.load() > 0) {
        QtMessageHold hold;
        std::this_thread::yield();
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(capture.taken().size(), kThreads * kMessages);
}
