#pragma once
// A survey as scanners write it before their position is fixed: a thousand records at (0, 0, 0),
// then 20,000 points 0.25 m apart near (512000, 5403000), every coordinate on its centimetre. The
// same places for each test of where a cache's origin lies, as points and as the lines of a text.
#include <QByteArray>

#include <array>
#include <cmath>
#include <vector>

namespace junkfirst {

constexpr int kJunk = 1000;
constexpr int kSurvey = 20000;
constexpr double kSurveyX = 512000.0, kSurveyY = 5403000.0; // the survey's first point

// Every record's absolute place, in record order.
inline std::vector<std::array<double, 3>> places()
{
    std::vector<std::array<double, 3>> all(kJunk, {0.0, 0.0, 0.0});
    for (int i = 0; i < kSurvey; ++i)
        all.push_back({kSurveyX + (i % 200) * 0.25, kSurveyY + (i / 200) * 0.25, 300.0 + (i % 13) * 0.01});
    return all;
}

// The records as "x y z" lines at 2 decimals.
inline QByteArray text()
{
    QByteArray lines;
    for (const auto& p : places())
        lines += QByteArray::number(p[0], 'f', 2) + " " + QByteArray::number(p[1], 'f', 2) + " "
                 + QByteArray::number(p[2], 'f', 2) + "\n";
    return lines;
}

// A place read back is one of the survey's, where it was written: on its centimetre on every
// axis (a cache relative to a far origin moves it off), and not a junk record.
inline bool surveyPointInPlace(double x, double y, double z)
{
    const auto onCentimetre = [](double v) { return std::fabs(v * 100.0 - std::round(v * 100.0)) < 0.05; };
    return x > kSurveyX - 1000.0 && onCentimetre(x) && onCentimetre(y) && onCentimetre(z);
}

} // namespace junkfirst
