#include "Common/MemManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr quint64 kKiB = 1024;

const QByteArray kModernMemInfo = "MemTotal:       16318500 kB\n"
                                  "MemFree:         1200000 kB\n"
                                  "MemAvailable:    8000000 kB\n"
                                  "Buffers:          300000 kB\n"
                                  "Cached:          5000000 kB\n"
                                  "HugePages_Total:       0\n";

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

TEST(MemManagerParse, ReadsTotalAndAvailableInBytes)
{
    const auto status = MemManager::parseMemInfo(kModernMemInfo);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->totalPhys, 16318500 * kKiB);
    EXPECT_EQ(status->availPhys, 8000000 * kKiB);
}

TEST(MemManagerParse, OldKernelsSumFreeBuffersAndCached)
{
    const auto status = MemManager::parseMemInfo("MemTotal: 1000 kB\nMemFree: 100 kB\n"
                                                 "Buffers: 20 kB\nCached: 3 kB\n");
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(status->availPhys, 123 * kKiB);
}

TEST(MemManagerParse, RejectsTextWithoutTheFigures)
{
    for (const QByteArray& text : {QByteArray(), QByteArray("garbage"),
                                  QByteArray("MemFree: 100 kB\nMemAvailable: 5 kB\n"),
                                  QByteArray("MemTotal: lots kB\nMemAvailable: 5 kB\n"),
                                  QByteArray("MemTotal: 1000 kB\n")})
        EXPECT_FALSE(MemManager::parseMemInfo(text).has_value()) << text.constData();
}

TEST(MemManager, QueriesTheReportAgainOnEveryCall)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("meminfo");
    writeFile(path, kModernMemInfo);
    MemManager manager(path);
    EXPECT_EQ(manager.memory_status.totalPhys, 16318500 * kKiB);
    EXPECT_EQ(manager.GetAvailableMemory(), 8000000 * kKiB);

    writeFile(path, "MemTotal: 16318500 kB\nMemAvailable: 4000000 kB\n");
    EXPECT_EQ(manager.GetAvailableMemory(), 4000000 * kKiB);
    EXPECT_EQ(manager.GetTotalMemory(), 16318500 * kKiB);

    writeFile(path, "broken");
    EXPECT_EQ(manager.GetAvailableMemory(), 0u);
    EXPECT_EQ(manager.GetTotalMemory(), 0u);
}

TEST(MemManager, MissingReportGivesZero)
{
    MemManager manager("/no/such/meminfo");
    EXPECT_EQ(manager.GetAvailableMemory(), 0u);
    EXPECT_EQ(manager.GetTotalMemory(), 0u);
}

TEST(MemManager, ReadsThisMachine)
{
    MemManager manager;
    const quint64 total = manager.GetTotalMemory();
    EXPECT_GT(total, 0u);
    EXPECT_LE(manager.GetAvailableMemory(), total);
}
