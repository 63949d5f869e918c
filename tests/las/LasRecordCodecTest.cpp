/*
 * Checks the byte-level coding of LAS point records. The first tests edit the class inside a raw
 * record and compare the neighbouring bits and bytes; the next ones encode points and decode them
 * again to check rounding, range errors and the packing of flags. The last test fills buffers with
 * random bytes and holds three forms of the block decoder against a plain field-by-field reading
 * written out in the test itself. Encoding and decoding must be given the same format, record
 * length and scaling, because the raw bytes carry none of these.
 */
#include "las/LasRecordCodec.h"
#include "las/detail/LasDecodeForms.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

struct ClassCase {
    const char* name;
    int format;
    std::uint8_t before; // the classification byte (formats 0-5) or class byte (6-10)
    int newClass;
    std::uint8_t after;
};

// In formats 0-5 the top three bits of the byte are flags and the low five the class: 0x82 with
// new class 6 becomes 0x86, and 0xFF with class 0 becomes 0xE0. From format 6 the class fills the
// byte, so 200 and 255 are stored as they are.
const ClassCase kClassCases[] = {
    {"WithheldFlagKept", 3, 0x80 | 2, 6, 0x80 | 6},
    {"AllFlagsKept", 1, 0xE0 | 31, 0, 0xE0},
    {"NoFlags", 0, 1, 2, 2},
    {"HighestClassFormat0To5", 5, 0x20, 31, 0x20 | 31},
    {"WholeByteFormat6", 6, 2, 200, 200},
    {"WholeByteFormat10", 10, 0, 255, 255},
};

class LasRecordClass : public ::testing::TestWithParam<ClassCase> {};

TEST_P(LasRecordClass, WritesTheClassAndKeepsTheFlags)
{
    const ClassCase& c = GetParam();
    std::vector<std::uint8_t> record(lasPointFormatSize(c.format), 0x5A);
    const std::size_t at = c.format >= 6 ? 16 : 15;
    record[at] = c.before;
    // The snapshot has the class byte zeroed, and the record gets the same after the edit, so the
    // final comparison covers the other bytes only. The 0x5A filling makes a cleared neighbour
    // visible.
    const std::vector<std::uint8_t> others = [&] { auto r = record; r[at] = 0; return r; }();
    setLasRecordClass(record.data(), c.format, c.newClass);
    EXPECT_EQ(record[at], c.after);
    EXPECT_EQ(lasRecordClass(record.data(), c.format), c.newClass);
    record[at] = 0;
    EXPECT_EQ(record, others); // no other byte changed
}

INSTANTIATE_TEST_SUITE_P(All, LasRecordClass, ::testing::ValuesIn(kClassCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LasRecordClass, RefusesAClassTheFormatCannotHold)
{
    std::vector<std::uint8_t> record(34, 0);
    record[15] = 0x80 | 3;
    EXPECT_THAT([&] { setLasRecordClass(record.data(), 3, 32); },
                ThrowsMessage<std::out_of_range>(HasSubstr("class 32 does not fit point format 3")));
    EXPECT_EQ(record[15], 0x80 | 3);
    EXPECT_THROW(setLasRecordClass(record.data(), 6, 256), std::out_of_range);
    // 256 and 65535 have the low bytes 0 and 255, both valid classes, so a value narrowed to a
    // byte before the check would pass.
    EXPECT_THROW(setLasRecordClass(record.data(), 6, 65535), std::out_of_range);
}

TEST(LasRecordCodec, CoordinatesRoundToTheNearestStep)
{
    LasScaling s;
    LasPoint p;
    p.x = 1234.5678;
    p.y = -0.019;
    p.z = 0.004999;
    std::vector<std::uint8_t> record(20, 0);
    encodeLasRecords(&p, 1, 0, 20, s, record.data());
    LasPoint back;
    decodeLasRecords(record.data(), 1, 0, 20, s, &back);
    // With the default step of 0.01 and no offset, 1234.5678 is 123456.78 steps and rounds up to
    // 123457. -0.019 is -1.9 steps and gives -2 where truncation would give -1, and 0.4999 of a
    // step gives 0.
    EXPECT_EQ(back.rawX, 123457);
    EXPECT_EQ(back.rawY, -2);
    EXPECT_EQ(back.rawZ, 0);
    EXPECT_DOUBLE_EQ(back.x, 1234.57);
}

TEST(LasRecordCodec, RefusesACoordinateOutsideTheRawRange)
{
    LasScaling s;
    LasPoint p;
    p.x = 3.0e7; // 3e9 steps of 0.01
    std::vector<std::uint8_t> record(20, 0);
    EXPECT_THAT([&] { encodeLasRecords(&p, 1, 0, 20, s, record.data()); },
                ThrowsMessage<std::out_of_range>(HasSubstr("coordinate X")));
}

// Formats 0-5 hold classes 0-31 in five bits: a higher class is refused, never cut to the
// class its low bits name (40 would become 8, 41 "water").
TEST(LasRecordCodec, ClassesAboveThirtyOneAreRefusedByFormatsZeroToFiveNotCut)
{
    LasScaling s;
    std::vector<LasPoint> points(3);
    points[0].classification = 31;
    points[1].classification = 40;
    std::vector<std::uint8_t> r3(3 * 34, 0);
    EXPECT_THAT([&] { encodeLasRecords(points.data(), 3, 3, 34, s, r3.data()); },
                ThrowsMessage<std::out_of_range>(HasSubstr("class 40 of point 1 does not fit point format 3")));
    // A count of 1 leaves out point 1, so the same array is now accepted; 31 is the highest class
    // that fits.
    encodeLasRecords(points.data(), 1, 3, 34, s, r3.data());
    EXPECT_EQ(lasRecordClass(r3.data(), 3), 31);

    std::vector<std::uint8_t> r6(3 * 30, 0);
    encodeLasRecords(points.data(), 3, 6, 30, s, r6.data());
    EXPECT_EQ(lasRecordClass(r6.data() + 30, 6), 40);
}

TEST(LasRecordCodec, ScanAngleAndFlagsOfBothFamilies)
{
    LasScaling s;
    LasPoint p;
    p.scanAngle = -90;
    p.classFlags = LasClassFlag::kWithheld | LasClassFlag::kSynthetic;
    p.classification = 9;
    std::vector<std::uint8_t> r0(20, 0);
    encodeLasRecords(&p, 1, 0, 20, s, r0.data());
    // Synthetic and withheld are flag values 1 and 4, so 5 shifted left by five gives 0xA0, next
    // to class 9 in the low bits.
    EXPECT_EQ(r0[15], 0xA0 | 9);
    EXPECT_EQ(std::int8_t(r0[16]), -90);

    p.scanAngle = -30000; // -180 degrees in 0.006 degree units
    p.classFlags = LasClassFlag::kOverlap;
    p.scannerChannel = 3;
    std::vector<std::uint8_t> r6(30, 0);
    encodeLasRecords(&p, 1, 6, 30, s, r6.data());
    LasPoint back;
    decodeLasRecords(r6.data(), 1, 6, 30, s, &back);
    EXPECT_EQ(back.scanAngle, -30000);
    EXPECT_EQ(back.classFlags, LasClassFlag::kOverlap);
    EXPECT_EQ(back.scannerChannel, 3);
    EXPECT_EQ(back.classification, 9);
}

using DecodeForm = bool (*)(const std::uint8_t*, std::size_t, int, std::uint16_t, const LasScaling&, LasPoint*);

// The order must match the test names given at the end of the file, which are chosen by index. A
// form returns false when the processor cannot run it; the first two always return true.
const DecodeForm kDecodeForms[] = {
    [](const std::uint8_t* r, std::size_t n, int f, std::uint16_t l, const LasScaling& s, LasPoint* out) {
        decodeLasRecords(r, n, f, l, s, out);
        return true;
    },
    [](const std::uint8_t* r, std::size_t n, int f, std::uint16_t l, const LasScaling& s, LasPoint* out) {
        decodeLasRecordsPortable(r, n, f, l, s, out);
        return true;
    },
    decodeLasRecordsVector,
};

// Every field of every format, read one by one from the record's documented layout, against
// each form of the block decoder (which write whole words or vectors); random bytes reach
// every bit of every field, and the last record ends the buffer, so a load past a format's
// own bytes would show.
class LasRecordDecodeForms : public ::testing::TestWithParam<int> {};

TEST_P(LasRecordDecodeForms, DecodeEveryFieldOfEveryFormatAsTheRecordLaysItOut)
{
    const DecodeForm decode = kDecodeForms[GetParam()];
    // Each axis has its own scale and offset, so a decoder that mixes up axes gives a wrong
    // coordinate.
    const LasScaling s{{0.01, 0.001, 0.25}, {1000.5, -20.0, 3.0}};
    std::mt19937 random(28);
    for (int format = 0; format <= kLasMaxPointFormat; ++format) {
        const LasPointFormatInfo& f = *lasPointFormatInfo(format);
        // With five extra bytes the stride differs from the format's own size, which shows a
        // decoder that steps by the wrong one or reads extra bytes as fields.
        for (const std::uint16_t length : {f.size, std::uint16_t(f.size + 5)}) {
            SCOPED_TRACE("format " + std::to_string(format) + ", records of " + std::to_string(length) + " bytes");
            constexpr std::size_t kCount = 300;
            std::vector<std::uint8_t> raw(kCount * length);
            for (auto& b : raw)
                b = std::uint8_t(random());
            std::vector<LasPoint> points(kCount);
            // The skip returns from the whole test body, not just from this format.
            if (!decode(raw.data(), kCount, format, length, s, points.data()))
                GTEST_SKIP() << "this processor has no AVX-512 VBMI: the vector decoder is not used here";
            for (std::size_t i = 0; i < kCount; ++i) {
                const std::uint8_t* r = raw.data() + i * length;
                const auto u16 = [&](int at) { return std::uint16_t(r[at] | r[at + 1] << 8); };
                // Records start at odd addresses when the length is odd, so the value is copied
                // out rather than read through a cast pointer.
                const auto i32 = [&](int at) { std::int32_t v; std::memcpy(&v, r + at, 4); return v; };
                const LasPoint& p = points[i];
                ASSERT_EQ(p.rawX, i32(0));
                ASSERT_EQ(p.rawY, i32(4));
                ASSERT_EQ(p.rawZ, i32(8));
                // The comparison is exact, so a decoder has to scale first and then add the
                // offset, with the same rounding as this expression.
                ASSERT_EQ(p.x, i32(0) * 0.01 + 1000.5);
                ASSERT_EQ(p.y, i32(4) * 0.001 + -20.0);
                ASSERT_EQ(p.z, i32(8) * 0.25 + 3.0);
                ASSERT_EQ(p.intensity, u16(12));
                if (f.extended) {
                    ASSERT_EQ(p.returnNumber, r[14] & 15);
                    ASSERT_EQ(p.numberOfReturns, r[14] >> 4);
                    ASSERT_EQ(p.classFlags, r[15] & 15);
                    ASSERT_EQ(p.scannerChannel, (r[15] >> 4) & 3);
                    ASSERT_EQ(p.scanDirection, (r[15] >> 6) & 1);
                    ASSERT_EQ(p.edgeOfFlightLine, r[15] >> 7);
                    ASSERT_EQ(p.classification, r[16]);
                    ASSERT_EQ(p.userData, r[17]);
                    ASSERT_EQ(p.scanAngle, std::int16_t(u16(18)));
                    ASSERT_EQ(p.pointSourceId, u16(20));
                } else {
                    ASSERT_EQ(p.returnNumber, r[14] & 7);
                    ASSERT_EQ(p.numberOfReturns, (r[14] >> 3) & 7);
                    ASSERT_EQ(p.scanDirection, (r[14] >> 6) & 1);
                    ASSERT_EQ(p.edgeOfFlightLine, r[14] >> 7);
                    ASSERT_EQ(p.classification, r[15] & 31);
                    ASSERT_EQ(p.classFlags, r[15] >> 5);
                    ASSERT_EQ(p.scannerChannel, 0);
                    ASSERT_EQ(p.scanAngle, std::int8_t(r[16]));
                    ASSERT_EQ(p.userData, r[17]);
                    ASSERT_EQ(p.pointSourceId, u16(18));
                }
                // Formats without a time must decode to 0.0; the colour and infrared checks below
                // follow the same rule.
                double time = 0.0;
                if (f.hasTime)
                    std::memcpy(&time, r + f.timeOffset, 8);
                ASSERT_EQ(std::memcmp(&p.gpsTime, &time, 8), 0); // bit for bit: random bytes may be NaN
                ASSERT_EQ(p.red, f.hasRgb ? u16(f.rgbOffset) : 0);
                ASSERT_EQ(p.green, f.hasRgb ? u16(f.rgbOffset + 2) : 0);
                ASSERT_EQ(p.blue, f.hasRgb ? u16(f.rgbOffset + 4) : 0);
                ASSERT_EQ(p.nir, f.hasNir ? u16(f.nirOffset) : 0);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, LasRecordDecodeForms, ::testing::Values(0, 1, 2), [](const auto& i) {
    return std::string(i.param == 0 ? "Chosen" : i.param == 1 ? "Portable" : "Vector");
});

} // namespace
