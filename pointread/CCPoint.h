#pragma once
// One point as the converter's readers deliver it: coordinates as in the file (scaled, no
// offset left to apply), intensity, class and colour in the file's own ranges (the class as
// a LAS record's class byte, or a text line's 16-bit class, never cut), and the fields of a
// LAS record that a LAS output of point format 3 holds too (text inputs leave them 0). A
// plain value; any thread. A LAS record becomes one through LasPointValues::point, the one mapping
// of a record both programs read by.
#include <cstdint>

struct CCPoint {
    double X = 0.0;
    double Y = 0.0;
    double Z = 0.0;
    std::uint16_t intens = 1;
    // The intensity as both programs read it, for outputs that hold a real (the cache): a
    // text's as its line holds it (fractions, signs and values beyond 16 bits kept; without
    // one, `intens`, the one default of every output), a LAS record's as `intens`.
    float intensityRead = 1.0f;
    std::uint16_t classification = 0;
    std::uint16_t R = 0;
    std::uint16_t G = 0;
    std::uint16_t B = 0;
    // As point format 3 holds them: returns 0-7, the scan angle in whole degrees, the class
    // flags (LasClassFlag: synthetic, key-point, withheld) and the two scan bits.
    double gpsTime = 0.0;
    std::uint16_t pointSourceId = 0;
    std::int8_t scanAngle = 0;
    std::uint8_t returnNumber = 0;
    std::uint8_t numberOfReturns = 0;
    std::uint8_t userData = 0;
    std::uint8_t classFlags = 0;
    std::uint8_t scanDirection = 0;
    std::uint8_t edgeOfFlightLine = 0;
    // What the reader had to change of the record's values to deliver them as format 3 holds
    // them, one bit of Changed each; the writers count them over the points of each output
    // (writeWorker), whose account says them.
    std::uint8_t changed = 0;

    // A value of the file that the point carries otherwise than the file holds it.
    enum Changed : std::uint8_t {
        kScanAngleRounded = 1 << 0,      // LAS 1.4 steps of 0.006 degree to whole degrees
        kReturnsClamped = 1 << 1,        // a return number or count above 7 made 7
        kOverlapDropped = 1 << 2,        // the LAS 1.4 overlap class flag, which format 3 lacks
        kScannerChannelDropped = 1 << 3, // a LAS 1.4 scanner channel other than 0
    };
    static constexpr int kChangeKinds = 4;

    CCPoint() = default;
    CCPoint(double x, double y, double z, std::uint16_t intensity, std::uint16_t cls,
            std::uint16_t r, std::uint16_t g, std::uint16_t b)
        : X(x), Y(y), Z(z), intens(intensity), intensityRead(float(intensity)), classification(cls), R(r), G(g), B(b) {}

    // A text number as a 16-bit field: the nearest value it holds (12.7 gives 13, 70000 gives
    // 65535, -1 gives 0); `clamped` set beyond the field, `fraction` for a fraction within it.
    static std::uint16_t toField16(double v, bool& clamped, bool& fraction);
};
