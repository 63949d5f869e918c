#pragma once
// The grid that the points of several coordinate grids of one axis all lie on, found in exact
// decimal arithmetic: each grid's step and offset taken as the decimal its writer meant (the
// number at 15 significant digits, which a double holds whole), all counted in units of one
// power of ten. A common step is a whole part of every step and of every offset's difference
// from the others, so the coarsest one is their greatest common divisor; its points are the
// offsets plus its multiples. So 0.01 from 500000.005 beside 0.003 from 500000 lie on 0.001 from
// 500000, and 0.01 from .005 beside 0.00025 from .0001 on 5e-5. Plain values, any thread.
#include <optional>
#include <vector>

class DecimalGrid {
public:
    struct Input {
        double step;
        double offset;
    };
    // The coarsest grid holding every input's grid; none when a step is not positive, a value
    // is not finite, or the values need more digits than the arithmetic holds.
    static std::optional<DecimalGrid> common(const std::vector<Input>& inputs);

    // The common step, as the double nearest it.
    double step() const;
    // The coarsest step no coarser than `most` that the grid's points lie on (a whole part of
    // step() that is a decimal of few more digits), as the double nearest it.
    double stepNoCoarserThan(double most) const;
    // Whether `step` is a whole part of the common step (within the doubles' rounding), so that
    // a grid of it through one of the grid's points holds them all.
    bool holdsPartOf(double step) const;
    // The point of the grid nearest `near`, as the double nearest it.
    double pointNear(double near) const;

private:
    using Wide = __int128;
    // A number of units of 10^-m_power.
    double toDouble(Wide units, int morePower = 0) const;
    int m_power = 0;
    Wide m_step = 1;    // > 0
    Wide m_residue = 0; // 0 <= residue < step: where the points lie within a step
};
