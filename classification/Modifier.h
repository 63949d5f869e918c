#pragma once

// Applies the tuning calls of the exported controller to the steps and tuning values of the
// live process. Every relative adjustment is computed from a baseline copy of the process
// taken right after the last sequence build, never from the current value, so that the same
// settings applied before every job give the same steps. Not thread-safe.

#include "classification/Classification_Process.h"

#include <functional>

class Modifier {
public:
    // The process must outlive the Modifier (the controller destroys the Modifier first).
    explicit Modifier(Classification_Process* process);

    // The baseline takes the live process's tuning values and fresh clones of its steps.
    void renew();

    // The quadratic through (-1, low), (0, base) and (1, high), evaluated at x.
    static double interpolate(double x, double base, double low, double high);

    void modify_grndgrw(double x);
    void modify_bulinit(double x);
    void modify_bulgrow(double x);
    void modify_bughost(double x);
    void modify_veghost(double x);
    void modify_veggeom(double x);
    void modify_vegeexp(double x);
    void set_ultra_aggresive_building_expansion(int flag);
    void set_max_building_size(double size);
    void set_min_building_size(double distance);
    void set_min_building_height(double height);
    void set_low_vegetation_limit(double limit);
    void set_med_vegetation_limit(double limit);

    const Classification_Process& baseline_process() const { return baseline; }

private:
    // Calls visit(live, base) for every step of the given kind in the live run list, with
    // the baseline step at the same place.
    template <typename Step>
    void forEachStep(const std::function<void(Step& live, const Step& base)>& visit);

    Classification_Process* process;
    Classification_Process baseline;
};
