/*
 * Builds a labelled point cloud by sending pulses on a jittered grid at boxes and crowns that
 * stand on a computed ground surface. Builder places the objects first, since each pulse is tested
 * against them, then sends the pulses and finally adds the low outliers. All steps draw from one
 * random generator, so an added, removed or reordered draw changes the points that follow for the
 * same seed. Every point is stored through add, which keeps the arrays of the survey in step.
 */
#include "pipeline/SyntheticSurvey.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

// A footprint parallel to the axes, edges included. The height is added to the ground under each
// point, so on a slope the roof rises with the ground.
struct Box {
    double x0, y0, x1, y1, height;
    bool contains(double x, double y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

struct Crown {
    double cx, cy, radius, bottom, top;   // heights above ground
    bool covers(double x, double y) const { return std::hypot(x - cx, y - cy) < radius; }
};

class Builder {
public:
    explicit Builder(const SyntheticSurveyOptions& o) : m_o(o), m_rng(o.seed) {}

    double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(m_rng); }
    // A plane rising along x plus a gentle wave of 0.3 m along y. At 10 degrees, x = 50 and y = 0
    // it gives about 8.8 m.
    double groundZ(double x, double y) const
    {
        return std::tan(m_o.slopeDegrees * kPi / 180.0) * x + 0.3 * std::sin(y * 0.05);
    }
    void add(double x, double y, double z, bool last, ClassCode truth)
    {
        m_s.coordinates.push_back(static_cast<float>(x));
        m_s.coordinates.push_back(static_cast<float>(y));
        m_s.coordinates.push_back(static_cast<float>(z));
        m_s.classes.push_back(1);
        m_s.lastReturn.push_back(last ? 1 : 0);
        m_s.truth.push_back(truth);
    }

    SyntheticSurvey build()
    {
        placeObjects();
        // A density of 6 gives a spacing of about 0.41 m. The jitter of 0.3 spacings stays below
        // half a spacing, so each pulse keeps to its own grid cell.
        const double spacing = 1.0 / std::sqrt(m_o.density);
        const double jitter = 0.3 * spacing;
        for (double x = spacing / 2; x < m_o.width; x += spacing) {
            for (double y = spacing / 2; y < m_o.depth; y += spacing) {
                pulse(x + uniform(-jitter, jitter), y + uniform(-jitter, jitter));
            }
        }
        for (int i = 0; i < m_o.lowOutliers; ++i) {
            // The 5 m margin needs a width and depth of at least 10 m, as the lower bound of a
            // uniform draw may not exceed the upper.
            const double x = uniform(5.0, m_o.width - 5.0), y = uniform(5.0, m_o.depth - 5.0);
            add(x, y, groundZ(x, y) - uniform(5.0, 10.0), true, 7);   // isolated: beyond any normal's range
        }
        // m_s is a member and would be copied without the move; the builder is good for one build.
        return std::move(m_s);
    }

private:
    void placeObjects()
    {
        // Objects on a coarse lattice of 20 m sites so that they never overlap.
        std::vector<std::pair<double, double>> sites;
        // A 60 by 60 m area has sites at 12 and 32 m each way, four in all. The widest building is
        // 14 m, which leaves 6 m between neighbours.
        for (double x = 12.0; x + 12.0 <= m_o.width; x += 20.0)
            for (double y = 12.0; y + 12.0 <= m_o.depth; y += 20.0)
                sites.emplace_back(x, y);
        std::shuffle(sites.begin(), sites.end(), m_rng);
        // Shared by the three loops: buildings take sites first, then trees, then bushes, and
        // placing stops when the sites run out.
        std::size_t next = 0;
        for (int i = 0; i < m_o.buildings && next < sites.size(); ++i, ++next) {
            const auto [cx, cy] = sites[next];
            const double hx = uniform(4.0, 7.0), hy = uniform(4.0, 7.0);
            m_boxes.push_back({cx - hx, cy - hy, cx + hx, cy + hy, uniform(5.0, 9.0)});
        }
        for (int i = 0; i < m_o.trees && next < sites.size(); ++i, ++next) {
            const auto [cx, cy] = sites[next];
            const double top = uniform(8.0, 14.0);
            m_crowns.push_back({cx, cy, uniform(2.5, 4.0), 3.0, top});
        }
        for (int i = 0; i < m_o.bushes && next < sites.size(); ++i, ++next) {
            const auto [cx, cy] = sites[next];
            m_crowns.push_back({cx, cy, uniform(1.5, 2.5), 0.6, uniform(1.3, 1.8)});
        }
    }

    // Heights of exactly 0.4 and 2.0 give 4. Tree crowns start at 3.0 m and so give 5; bushes lie
    // between 0.6 and 1.8 m and give 4.
    static ClassCode vegetationClass(double height)
    {
        return height < 0.4 ? 3 : (height > 2.0 ? 5 : 4);
    }

    void pulse(double x, double y)
    {
        const double g = groundZ(x, y);
        // A roof stops the pulse: one return, marked last, and no ground point beneath.
        for (const Box& b : m_boxes) {
            if (b.contains(x, y)) {
                add(x, y, g + b.height + uniform(-0.01, 0.01), true, 6);
                return;
            }
        }
        for (const Crown& c : m_crowns) {
            if (!c.covers(x, y))
                continue;
            // A canopy return somewhere in the crown, often a second one deeper in it, and
            // the last return on the ground.
            const double r = std::hypot(x - c.cx, y - c.cy) / c.radius;
            // The crown's upper surface is a half ellipsoid. With bottom 3 and top 11, r = 0.6
            // gives 3 + 8 * 0.8 = 9.4, and h1 then lies between 6.2 and 9.4.
            const double upper = c.bottom + (c.top - c.bottom) * std::sqrt(std::max(0.0, 1.0 - r * r));
            const double h1 = uniform(c.bottom + 0.5 * (upper - c.bottom), upper);
            add(x, y, g + h1, false, vegetationClass(h1));
            if (uniform(0.0, 1.0) < 0.5) {
                // Drawn below h1, so the returns of a pulse are stored from the top down.
                const double h2 = uniform(c.bottom, h1);
                add(x, y, g + h2, false, vegetationClass(h2));
            }
            add(x, y, g + uniform(-0.02, 0.02), true, 2);
            return;
        }
        add(x, y, g + uniform(-0.02, 0.02), true, 2);
    }

    SyntheticSurveyOptions m_o;
    std::mt19937 m_rng;
    std::vector<Box> m_boxes;
    std::vector<Crown> m_crowns;
    SyntheticSurvey m_s;
};

} // namespace

SyntheticSurvey generateSyntheticSurvey(const SyntheticSurveyOptions& options)
{
    return Builder(options).build();
}
