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
