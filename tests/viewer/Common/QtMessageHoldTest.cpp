#include "Common/QtMessageHold.h"

#include "MessageCapture.h"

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

// A start that ends because the platform cannot show the views says Qt's first warning in its
// own line: the hold gives it (not a debug line before it), and nothing held is said after.
TEST(QtMessageHold, TheFirstWarningIsGivenAndADroppedHoldSaysNothing)
{
    MessageCapture capture;
    {
        QtMessageHold hold;
        EXPECT_EQ(hold.firstWarning(), QString());
        qDebug("connecting");
        qWarning("linuxfb: Failed to initialize screen");
        qCritical("later");
        EXPECT_EQ(hold.firstWarning(), QStringLiteral("linuxfb: Failed to initialize screen"));
        hold.dropAll();
        EXPECT_EQ(hold.firstWarning(), QString());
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
