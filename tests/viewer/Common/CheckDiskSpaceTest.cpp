#include "Common/CheckDiskSpace.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kGiB = 1024.0 * 1024.0 * 1024.0;

// Restores the default threshold after a test that installs its own.
struct ThresholdGuard {
    ~ThresholdGuard() { CheckDiskSpace::setThresholdSource({}); }
};

} // namespace

TEST(CheckDiskSpace, LowMeansStrictlyBelowTheThreshold)
{
    EXPECT_TRUE(CheckDiskSpace::isLow(4 * kGiB, 5));
    EXPECT_FALSE(CheckDiskSpace::isLow(6 * kGiB, 5));
    EXPECT_FALSE(CheckDiskSpace::isLow(5 * kGiB, 5));
    EXPECT_TRUE(CheckDiskSpace::isLow(5 * kGiB - 1, 5));
    EXPECT_FALSE(CheckDiskSpace::isLow(0, 0));
}

TEST(CheckDiskSpace, AsksTheVolumeOfTheDirectoryWithTheCurrentThreshold)
{
    ThresholdGuard guard;
    QTemporaryDir tmp;
    const QString cwd = QDir::currentPath();
    CheckDiskSpace check(tmp.path());

    ASSERT_TRUE(CheckDiskSpace::freeBytesAvailable(tmp.path()).has_value());
    CheckDiskSpace::setThresholdSource([] { return std::numeric_limits<int>::max(); });
    EXPECT_TRUE(check.getFreeTotalSpace(tmp.path()));
    CheckDiskSpace::setThresholdSource([] { return 0; });
    EXPECT_FALSE(check.getFreeTotalSpace(tmp.path()));
    EXPECT_EQ(QDir::currentPath(), cwd);        // the query never moves the process
}

TEST(CheckDiskSpace, FailedQueryCountsAsNotLow)
{
    ThresholdGuard guard;
    CheckDiskSpace::setThresholdSource([] { return std::numeric_limits<int>::max(); });
    CheckDiskSpace check("x");
    EXPECT_FALSE(CheckDiskSpace::freeBytesAvailable("/no/such/dir/anywhere").has_value());
    EXPECT_FALSE(check.getFreeTotalSpace("/no/such/dir/anywhere"));
    EXPECT_FALSE(check.getFreeTotalSpace(""));
}
