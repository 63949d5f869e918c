#include "Common/SafeThreadFlag.h"

#include <gtest/gtest.h>

#include <thread>

TEST(SafeThreadFlag, StartsClearedAndCarriesAStopRequestToAWorker)
{
    SafeThreadFlag flag;
    EXPECT_FALSE(flag.getFlag());

    long polls = 0;
    std::thread worker([&] {
        while (!flag.getFlag())
            ++polls;
    });
    flag.setFlag(true);
    worker.join();                              // returns only once the worker saw the flag
    EXPECT_TRUE(flag.getFlag());
    flag.setFlag(false);
    EXPECT_FALSE(flag.getFlag());
}
