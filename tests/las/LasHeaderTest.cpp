/*
 * Checks the header on its own, without a reader: parsing and serializing must be inverse down to
 * the byte, and the setters must put counts and texts where the version and format allow. Some
 * tests parse a fixture file's bytes, the others fill a header by hand and ask it questions.
 */
#include "las/LasHeader.h"

#include "LasFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

class LasHeaderVersions : public ::testing::TestWithParam<int> {};

TEST_P(LasHeaderVersions, SerializeGivesBackTheParsedBytes)
{
    const int minor = GetParam();
    lastest::FixtureLayout layout;
    layout.versionMinor = minor;
    // Picks a format the version may hold: colour formats such as 3 begin with 1.2, and format 7
    // needs 1.4.
    layout.format = minor >= 4 ? 7 : minor >= 2 ? 3 : 1;
    const std::vector<std::uint8_t> file = lastest::makeLasBytes(layout);
    const LasHeader h = LasHeader::parse(file.data(), file.size(), "x.las");
    EXPECT_EQ(h.versionMinor, minor);
    EXPECT_EQ(h.headerSize, minor >= 4 ? 375 : minor == 3 ? 235 : 227);
    EXPECT_EQ(h.pointCount(), 5u);
    const std::vector<std::uint8_t> again = h.serialize();
    EXPECT_EQ(again, std::vector<std::uint8_t>(file.begin(), file.begin() + h.headerSize));
}

// Test names may hold letters, digits and underscores, hence v1_2 rather than 1.2.
INSTANTIATE_TEST_SUITE_P(All, LasHeaderVersions, ::testing::Values(0, 1, 2, 3, 4),
                         [](const auto& i) { return "v1_" + std::to_string(i.param); });

TEST(LasHeader, KeepsBytesPastTheStandardSize)
{
    std::vector<std::uint8_t> file = lastest::makeLasBytes({});
    file.insert(file.begin() + 227, {1, 2, 3, 4});
    // Both fields move by the four inserted bytes, 227 + 4 = 231. With the old point offset the
    // points would seem to start inside the header.
    lastest::patch<std::uint16_t>(file, 94, 231);
    lastest::patch<std::uint32_t>(file, 96, 231);
    const LasHeader h = LasHeader::parse(file.data(), file.size(), "x.las");
    EXPECT_EQ(h.extraHeaderBytes, (std::vector<std::uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(h.serialize(), std::vector<std::uint8_t>(file.begin(), file.begin() + 231));
}

TEST(LasHeader, CountsGoWhereTheVersionAndFormatWantThem)
{
    LasHeader h14;
    h14.versionMinor = 4;
    h14.headerSize = LasHeader::kSize14;
    h14.pointDataFormatByte = 6;
    h14.setPointCount(1000);
    EXPECT_EQ(h14.legacyPointCount, 0u); // formats 6-10 in 1.4: legacy fields stay 0
    EXPECT_EQ(h14.pointCount64, 1000u);
    EXPECT_EQ(h14.pointCount(), 1000u);

    // Format 3 may use the 32-bit count even in 1.4, as long as the number is at most 4294967295.
    h14.pointDataFormatByte = 3;
    h14.setPointCount(5'000'000'000ull);
    EXPECT_EQ(h14.legacyPointCount, 0u); // does not fit: 0 rather than a wrapped number
    h14.setPointCount(77);
    EXPECT_EQ(h14.legacyPointCount, 77u);

    LasHeader h12;
    // A fresh header counts as version 1.2, which the last expectation relies on.
    h12.setPointCount(42);
    std::array<std::uint64_t, 15> byReturn{};
    byReturn[0] = 40;
    byReturn[6] = 2;
    h12.setPointsByReturn(byReturn);
    EXPECT_EQ(h12.pointCount(), 42u);
    EXPECT_EQ(h12.pointsByReturn(1), 40u);
    EXPECT_EQ(h12.pointsByReturn(7), 0u); // LAS 1.2 counts returns 1 to 5 only
}

TEST(LasHeader, TextFieldsAreCutAndPadded)
{
    LasHeader h;
    h.setGeneratingSoftware("VexalEditor_3.0.1415");
    EXPECT_EQ(h.generatingSoftwareText(), "VexalEditor_3.0.1415");
    // The name is 20 characters long, so index 20 is the first padding byte.
    EXPECT_EQ(h.generatingSoftware[20], '\0');
    h.setSystemIdentifier(std::string(40, 'x'));
    // A text that fills its 32 bytes has no terminating zero, so reading it back must stop at the
    // end of the field.
    EXPECT_EQ(h.systemIdentifierText(), std::string(32, 'x'));
}

TEST(LasHeader, CompressionBitsAreSeparateFromTheFormat)
{
    LasHeader h;
    h.pointDataFormatByte = 0x83;
    EXPECT_EQ(h.pointFormat(), 3);
    EXPECT_TRUE(h.isCompressed());
    h.pointDataFormatByte = 0x43; // some old writers used bit 6
    EXPECT_TRUE(h.isCompressed());
}

} // namespace

// A bound is on the grid when it lies a whole number of scale steps from the offset: 512700.88 is
// step 70088 from 512000. Each check below spoils one value and restores it before the next, so
// that a single axis is responsible for the answer.
TEST(LasHeader, BoundsBetweenTheCoordinateStepsAreNoExtent)
{
    LasHeader h;
    h.scaleX = h.scaleY = h.scaleZ = 0.01;
    h.offsetX = 512000.0;
    h.offsetY = 5403000.0;
    h.minX = 512700.88;
    h.maxX = 512834.75;
    h.minY = 5403547.5;
    h.maxY = 5403850.0;
    h.minZ = 295.25;
    h.maxZ = 404.08;
    EXPECT_TRUE(h.boundsOnCoordinateGrid());
    // This is step 70087.5, halfway between two coordinates a record can store.
    h.minX = 512700.875;              // as a writer rounding to single precision leaves it
    EXPECT_FALSE(h.boundsOnCoordinateGrid());
    h.minX = 512700.88;
    // Off by about 0.0000135, or 0.00135 of a step, so the tolerance must be tighter than that and
    // still accept decimals a double cannot hold exactly.
    h.maxZ = double(float(404.08));   // 404.0799865...
    EXPECT_FALSE(h.boundsOnCoordinateGrid());
    h.maxZ = 404.08;
    h.scaleZ = 0.0;                   // no steps at all
    EXPECT_FALSE(h.boundsOnCoordinateGrid());
}
