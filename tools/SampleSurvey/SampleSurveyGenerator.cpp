#include "SampleSurvey/SampleSurveyGenerator.h"

#include "las/LasPointFormat.h"
#include "las/LasWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kPulseSpacing = 0.35;      // metres between pulses: about 8 pulses a square metre
constexpr double kMeanReturns = 1.3;        // points per pulse over the whole scene, for sizing
constexpr double kSwath = 300.0;            // width of one flight line's strip
constexpr double kAltitude = 800.0;         // flying height, for scan angles
constexpr double kPulseRate = 200000.0;     // pulses a second, for GPS time
constexpr double kGpsStart = 3.2e8;         // adjusted standard GPS time of the first pulse
constexpr double kBuildingCell = 50.0;
constexpr double kTreeCell = 7.0;
constexpr double kCarCell = 25.0;
constexpr double kPylonSpacing = 180.0;
constexpr double kCorridor = 15.0;          // half-width kept free of buildings and trees under the line

// Counter-based randomness: the same inputs give the same numbers on every platform, which
// std's distributions do not promise.
std::uint64_t mix(std::uint64_t z)
{
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t hash(std::uint64_t seed, std::int64_t a, std::int64_t b, std::uint64_t salt)
{
    return mix(mix(mix(seed ^ salt) + std::uint64_t(a)) + std::uint64_t(b));
}

double unit(std::uint64_t h) { return double(h >> 11) * (1.0 / 9007199254740992.0); }

struct Rng {
    std::uint64_t s;
    double next() { s = mix(s); return unit(s); }
    double range(double lo, double hi) { return lo + (hi - lo) * next(); }
};

struct Hit {
    double z;
    std::uint8_t cls;
    std::uint16_t intensity;
    std::uint16_t r, g, b;
};

} // namespace

struct SampleSurveyGenerator::State {
    SampleSurveyOptions options;
    double extent = 0;
    double swath = 0;
    std::int64_t lines = 0, rows = 0, cols = 0;
    double phase[6] = {};
    double ditchA = 0, ditchB = 0; // ditch: local y = a * x + b
    double lineY = 0;              // power line along x at this local y

    std::int64_t pass = 0, line = 0, row = 0, col = 0;
    std::uint64_t pulse = 0;
    std::uint64_t made = 0;
    std::vector<LasPoint> pending; // returns of the current pulse not yet handed out
    std::size_t pendingPos = 0;

    double ground(double x, double y) const
    {
        double z = 240.0 + 0.035 * x + 0.018 * y
            + 7.0 * std::sin(x / 190.0 + phase[0]) * std::cos(y / 150.0 + phase[1])
            + 1.5 * std::sin(x / 41.0 + phase[2]) + 1.0 * std::cos(y / 33.0 + phase[3]);
        const double d = std::abs(y - (ditchA * x + ditchB)) / std::sqrt(1 + ditchA * ditchA);
        if (d < 1.0)
            z -= 1.6;
        else if (d < 3.0)
            z -= 1.6 * (3.0 - d) / 2.0;
        return z;
    }
    bool nearDitch(double x, double y) const
    {
        return std::abs(y - (ditchA * x + ditchB)) / std::sqrt(1 + ditchA * ditchA) < 8.0;
    }
    bool inCorridor(double y) const { return std::abs(y - lineY) < kCorridor; }

    // Roof height at (x, y), when a building covers it.
    bool building(double x, double y, Hit& hit) const
    {
        const auto cx = std::int64_t(std::floor(x / kBuildingCell));
        const auto cy = std::int64_t(std::floor(y / kBuildingCell));
        const std::uint64_t h = hash(options.seed, cx, cy, 1);
        if (unit(h) > 0.45)
            return false;
        Rng rng{h};
        const double w = rng.range(12, 28), dpt = rng.range(10, 20);
        const double mx = (cx + 0.5) * kBuildingCell + rng.range(-8, 8);
        const double my = (cy + 0.5) * kBuildingCell + rng.range(-8, 8);
        if (std::abs(x - mx) > w / 2 || std::abs(y - my) > dpt / 2)
            return false;
        if (inCorridor(my) || nearDitch(mx, my) || mx + w / 2 > extent || my + dpt / 2 > extent)
            return false;
        const double eaves = rng.range(4, 10);
        const bool pitched = rng.next() < 0.6;
        const double base = ground(mx, my);
        double z = base + eaves;
        if (pitched)
            z += rng.range(2, 5) * (1.0 - std::abs(y - my) / (dpt / 2));
        hit.z = z;
        hit.cls = 6;
        hit.intensity = std::uint16_t(rng.range(800, 1200));
        hit.r = pitched ? 170 : 150;
        hit.g = pitched ? 62 : 150;
        hit.b = pitched ? 50 : 152;
        return true;
    }

    // Highest tree crown over (x, y), with the ground below it.
    bool tree(double x, double y, double& top, double& height) const
    {
        const auto cx = std::int64_t(std::floor(x / kTreeCell));
        const auto cy = std::int64_t(std::floor(y / kTreeCell));
        bool found = false;
        for (std::int64_t i = cx - 1; i <= cx + 1; ++i)
            for (std::int64_t j = cy - 1; j <= cy + 1; ++j) {
                const std::uint64_t h = hash(options.seed, i, j, 2);
                // Trees cluster into woods: the chance follows a slow wave over the area.
                const double woods = 0.5 + 0.5 * std::sin(i * kTreeCell / 230.0 + phase[4]) * std::cos(j * kTreeCell / 170.0 + phase[5]);
                if (unit(h) > 0.45 * woods)
                    continue;
                Rng rng{h};
                const double tx = (i + rng.next()) * kTreeCell, ty = (j + rng.next()) * kTreeCell;
                if (inCorridor(ty) || nearDitch(tx, ty))
                    continue;
                const double kind = rng.next();
                const double hgt = kind < 0.2 ? rng.range(0.8, 1.9) : kind < 0.45 ? rng.range(2.5, 4.8) : rng.range(8, 25);
                const double radius = kind < 0.2 ? rng.range(0.6, 1.2) : 0.22 * hgt + 0.6;
                const double d = std::hypot(x - tx, y - ty);
                if (d >= radius)
                    continue;
                Hit roof{};
                if (building(tx, ty, roof))
                    continue;
                const double t = hgt * (1.0 - 0.55 * (d / radius) * (d / radius));
                if (!found || t > top) {
                    top = t;
                    height = hgt;
                    found = true;
                }
            }
        return found;
    }

    bool car(double x, double y, Hit& hit) const
    {
        const auto cx = std::int64_t(std::floor(x / kCarCell));
        const auto cy = std::int64_t(std::floor(y / kCarCell));
        const std::uint64_t h = hash(options.seed, cx, cy, 3);
        if (unit(h) > 0.15)
            return false;
        Rng rng{h};
        const double mx = (cx + 0.5) * kCarCell + rng.range(-6, 6), my = (cy + 0.5) * kCarCell + rng.range(-6, 6);
        if (std::abs(x - mx) > 2.3 || std::abs(y - my) > 0.9)
            return false;
        Hit roof{};
        if (building(mx, my, roof))
            return false;
        hit.z = ground(mx, my) + 1.45;
        hit.cls = 1;
        hit.intensity = std::uint16_t(rng.range(1200, 2000));
        hit.r = std::uint16_t(rng.range(20, 230));
        hit.g = std::uint16_t(rng.range(20, 230));
        hit.b = std::uint16_t(rng.range(20, 230));
        return true;
    }

    double wireZ(double x) const
    {
        const double t = x / kPylonSpacing - std::floor(x / kPylonSpacing);
        const double pylonX = std::round(x / kPylonSpacing) * kPylonSpacing;
        return ground(pylonX, lineY) + 22.0 - 5.0 * (1.0 - (2 * t - 1) * (2 * t - 1));
    }

    void makePulse(double x, double y, Rng& rng, std::vector<Hit>& hits) const
    {
        hits.clear();
        const double g = ground(x, y);
        if (rng.next() < 2e-4) { // a low outlier: multipath or a bird below the ground
            hits.push_back({g - rng.range(5, 40), 7, std::uint16_t(rng.range(10, 60)), 0, 0, 0});
            return;
        }
        Hit h{};
        // Power line: three conductors 3 m apart, and the pylons.
        for (double dy : {-3.0, 0.0, 3.0})
            if (std::abs(y - (lineY + dy)) < 0.2) {
                hits.push_back({wireZ(x) + (dy == 0 ? 2.0 : 0.0), 1, std::uint16_t(rng.range(80, 160)), 45, 45, 48});
                break;
            }
        const double pylonX = std::round(x / kPylonSpacing) * kPylonSpacing;
        if (std::abs(y - lineY) < 4.0 && std::abs(x - pylonX) < 1.2 && hits.empty())
            hits.push_back({g + rng.range(0.5, 24.0), 1, std::uint16_t(rng.range(300, 700)), 90, 90, 95});

        if (building(x, y, h)) {
            h.z += rng.range(-0.03, 0.03);
            hits.push_back(h);
            return;
        }
        double top = 0, height = 0;
        if (tree(x, y, top, height)) {
            const int inside = rng.next() < 0.5 ? 1 : (rng.next() < 0.5 ? 0 : 2);
            double z = top - rng.range(0.0, 0.4);
            for (int k = 0; k <= inside; ++k) {
                const double above = z;
                const std::uint8_t cls = above < 2.0 ? 3 : above < 5.0 ? 4 : 5;
                hits.push_back({g + std::max(above, 0.2), cls, std::uint16_t(rng.range(100, 300)),
                                std::uint16_t(rng.range(30, 70)), std::uint16_t(rng.range(90, 150)), std::uint16_t(rng.range(25, 55))});
                z = rng.range(0.2, std::max(0.3, z - 0.3));
            }
            if (height > 2.0 && rng.next() < 0.75)
                hits.push_back({g + rng.range(-0.03, 0.03), 2, std::uint16_t(rng.range(150, 300)), 95, 90, 60});
            return;
        }
        if (car(x, y, h)) {
            hits.push_back(h);
            return;
        }
        const double tone = rng.range(-12, 12);
        hits.push_back({g + rng.range(-0.03, 0.03), 2, std::uint16_t(rng.range(280, 480)),
                        std::uint16_t(115 + tone), std::uint16_t(104 + tone), std::uint16_t(72 + tone)});
    }

    // Advances to the next pulse position; false never (passes repeat with new jitter).
    void nextPulse(std::vector<Hit>& hits)
    {
        const double lineX0 = line * swath;
        const bool north = (line % 2) == 0;
        const std::int64_t r = north ? row : rows - 1 - row;
        const std::int64_t c = (r % 2 == 0) ? col : cols - 1 - col; // the mirror sweeps to and fro
        Rng rng{hash(options.seed, std::int64_t(pulse), pass, 4)};
        const double x = lineX0 + (c + rng.range(0.1, 0.9)) * kPulseSpacing;
        const double y = (r + rng.range(0.1, 0.9)) * kPulseSpacing;
        makePulse(x, y, rng, hits);

        const double angle = std::atan((x - (lineX0 + swath / 2)) / kAltitude) * 180.0 / kPi;
        const double time = kGpsStart + double(pulse) / kPulseRate + double(line + pass * lines) * 90.0;
        const bool extended = options.pointFormat >= 6;
        pending.clear();
        pendingPos = 0;
        const auto n = std::uint8_t(std::min<std::size_t>(hits.size(), extended ? 15 : 7));
        for (std::uint8_t k = 0; k < n; ++k) {
            const Hit& hit = hits[k];
            LasPoint p;
            p.x = options.originX + x;
            p.y = options.originY + y;
            p.z = hit.z;
            p.gpsTime = time;
            p.returnNumber = std::uint8_t(k + 1);
            p.numberOfReturns = n;
            p.classification = hit.cls;
            p.intensity = std::uint16_t(k == 0 ? hit.intensity : hit.intensity * 6 / 10);
            p.red = std::uint16_t(hit.r * 257);
            p.green = std::uint16_t(hit.g * 257);
            p.blue = std::uint16_t(hit.b * 257);
            p.nir = std::uint16_t((hit.cls >= 3 && hit.cls <= 5 ? 200 : 90) * 257);
            p.scanAngle = extended ? std::int16_t(std::lround(angle / 0.006)) : std::int16_t(std::lround(angle));
            p.scanDirection = std::uint8_t(r % 2 == 0);
            p.edgeOfFlightLine = std::uint8_t(col == cols - 1);
            p.pointSourceId = std::uint16_t(1 + line + pass * 1000);
            pending.push_back(p);
        }
        ++pulse;
        if (++col == cols) {
            col = 0;
            if (++row == rows) {
                row = 0;
                if (++line == lines) {
                    line = 0;
                    ++pass;
                }
            }
        }
    }
};

SampleSurveyGenerator::SampleSurveyGenerator(const SampleSurveyOptions& options)
    : m_state(std::make_unique<State>())
{
    State& s = *m_state;
    s.options = options;
    if (!lasPointFormatInfo(options.pointFormat))
        throw std::invalid_argument("SampleSurveyGenerator - unknown point format " + std::to_string(options.pointFormat));
    const double pulses = std::max(1.0, double(options.pointCount) / kMeanReturns);
    s.extent = std::max(60.0, std::sqrt(pulses) * kPulseSpacing);
    s.lines = std::int64_t(std::ceil(s.extent / kSwath));
    s.swath = s.extent / double(s.lines); // the strips tile the square exactly
    s.rows = std::int64_t(std::ceil(s.extent / kPulseSpacing));
    s.cols = std::int64_t(std::ceil(s.swath / kPulseSpacing));
    Rng rng{mix(options.seed)};
    for (double& p : s.phase)
        p = rng.range(0, 2 * kPi);
    s.ditchA = rng.range(-0.3, 0.3);
    s.ditchB = s.extent * rng.range(0.2, 0.4);
    s.lineY = s.extent * rng.range(0.6, 0.75);
}

SampleSurveyGenerator::~SampleSurveyGenerator() = default;

std::size_t SampleSurveyGenerator::next(LasPoint* out, std::size_t n)
{
    State& s = *m_state;
    std::vector<Hit> hits;
    std::size_t done = 0;
    while (done < n && s.made < s.options.pointCount) {
        if (s.pendingPos == s.pending.size())
            s.nextPulse(hits);
        while (s.pendingPos < s.pending.size() && done < n && s.made < s.options.pointCount) {
            out[done++] = s.pending[s.pendingPos++];
            ++s.made;
        }
    }
    return done;
}

std::uint64_t SampleSurveyGenerator::pointsMade() const { return m_state->made; }
double SampleSurveyGenerator::extent() const { return m_state->extent; }

void writeSampleSurvey(const std::string& path, const SampleSurveyOptions& options,
                       const std::function<void(std::uint64_t)>& progress)
{
    SampleSurveyGenerator generator(options);
    const int minor = options.versionMinor >= 0 ? options.versionMinor
                                                : std::max(2, lasMinimumMinorVersion(options.pointFormat));
    LasScaling scaling;
    scaling.offset[0] = std::floor(options.originX / 1000.0) * 1000.0;
    scaling.offset[1] = std::floor(options.originY / 1000.0) * 1000.0;
    scaling.offset[2] = 0.0;
    LasHeader header = LasWriter::newHeader(minor, options.pointFormat, scaling);
    header.globalEncoding = 0x0001; // GPS time is adjusted standard GPS time
    header.setSystemIdentifier("SAMPLE SURVEY");
    header.setGeneratingSoftware("vx_sample_survey");
    header.fileSourceId = std::uint16_t(options.seed & 0xFFFF);
    LasWriter writer(path, header);
    constexpr std::size_t kBlock = 65536;
    std::vector<LasPoint> block(kBlock);
    while (const std::size_t n = generator.next(block.data(), kBlock)) {
        writer.writePoints(block.data(), n);
        if (progress)
            progress(writer.pointsWritten());
    }
    writer.close();
}
