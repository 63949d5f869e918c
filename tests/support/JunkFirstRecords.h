#pragma once
// A survey as scanners write it before their position is fixed: junk records first, then
// 20,000 points 0.25 m apart near (512000, 5403000), every coordinate on its centimetre. The
// junk is a thousand records at (0, 0, 0), or 300 drifting from (0, 0, 0) to (3, 1.5, 0), each
// a place of its own. The same places for each test of where a cache's origin lies, as points
// and as the lines of a text.
#include <QByteArray>
#include <QString>

#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace junkfirst {

enum class Junk { AtZero, Drifting };

constexpr int kJunk = 1000;
constexpr int kDrifting = 300;
constexpr int kSurvey = 20000;
constexpr double kSurveyX = 512000.0, kSurveyY = 5403000.0; // the survey's first point

constexpr int junkCount(Junk junk) { return junk == Junk::AtZero ? kJunk : kDrifting; }

// The junk records ahead of a survey, in record order.
inline std::vector<std::array<double, 3>> junkPlaces(Junk junk)
{
    if (junk == Junk::AtZero)
        return std::vector<std::array<double, 3>>(kJunk, {0.0, 0.0, 0.0});
    std::vector<std::array<double, 3>> drift;
    for (int i = 0; i < kDrifting; ++i) {
        const double along = double(i) / (kDrifting - 1);
        drift.push_back({std::round(300.0 * along) / 100.0, std::round(150.0 * along) / 100.0, 0.0});
    }
    return drift;
}

// Every record's absolute place, in record order.
inline std::vector<std::array<double, 3>> places(Junk junk = Junk::AtZero)
{
    std::vector<std::array<double, 3>> all = junkPlaces(junk);
    for (int i = 0; i < kSurvey; ++i)
        all.push_back({kSurveyX + (i % 200) * 0.25, kSurveyY + (i / 200) * 0.25, 300.0 + (i % 13) * 0.01});
    return all;
}

// The records as "x y z" lines at 2 decimals.
inline QByteArray text(Junk junk = Junk::AtZero)
{
    QByteArray lines;
    for (const auto& p : places(junk))
        lines += QByteArray::number(p[0], 'f', 2) + " " + QByteArray::number(p[1], 'f', 2) + " "
                 + QByteArray::number(p[2], 'f', 2) + "\n";
    return lines;
}

// Each kind of junk, with a word for the files that hold it.
constexpr std::pair<Junk, const char*> kJunkKinds[] = {{Junk::AtZero, "zero"}, {Junk::Drifting, "drift"}};

// The records as `stem`.las, `stem`.laz and `stem`.txt, through the suite's own writers:
// `point(x, y, z)` makes a record, `writeLas(path, records)` and `writeText(path, bytes)` write.
template <typename MakePoint, typename WriteLas, typename WriteText>
void writeInputs(const QString& stem, Junk junk, MakePoint point, WriteLas writeLas, WriteText writeText)
{
    std::vector<decltype(point(0.0, 0.0, 0.0))> records;
    for (const auto& p : places(junk))
        records.push_back(point(p[0], p[1], p[2]));
    writeLas(stem + QStringLiteral(".las"), records);
    writeLas(stem + QStringLiteral(".laz"), records);
    writeText(stem + QStringLiteral(".txt"), text(junk));
}

// How many of the `expected` places are among those `read` back, within `tolerance` on every
// axis, each place read matching one expected at most.
inline std::size_t placesKept(const std::vector<std::array<double, 3>>& expected,
                              const std::vector<std::array<double, 3>>& read, double tolerance)
{
    std::multiset<std::array<double, 3>> left(expected.begin(), expected.end());
    std::size_t kept = 0;
    for (const auto& p : read) {
        for (auto it = left.lower_bound({p[0] - tolerance, -HUGE_VAL, -HUGE_VAL});
             it != left.end() && (*it)[0] <= p[0] + tolerance; ++it)
            if (std::fabs((*it)[1] - p[1]) <= tolerance && std::fabs((*it)[2] - p[2]) <= tolerance) {
                left.erase(it);
                ++kept;
                break;
            }
    }
    return kept;
}

// A place read back is one of the survey's, where it was written: on its centimetre on every
// axis (a cache relative to a far origin moves it off), and not a junk record.
inline bool surveyPointInPlace(double x, double y, double z)
{
    const auto onCentimetre = [](double v) { return std::fabs(v * 100.0 - std::round(v * 100.0)) < 0.05; };
    return x > kSurveyX - 1000.0 && onCentimetre(x) && onCentimetre(y) && onCentimetre(z);
}

} // namespace junkfirst
