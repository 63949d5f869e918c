#pragma once
// The calls of the classification library that one automatic classification makes, as a
// thin seam: the real library behind QuillantLibrary, a recording double in the tests. One
// object per job, used by one worker thread only.
#include "fileio/ClassCode.h"
#include "classification/Calssification_Controll.h"

#include <functional>
#include <memory>
#include <string>

class IClassificationLibrary {
public:
    virtual ~IClassificationLibrary() = default;
    virtual void set_message_level(int level) = 0;
    virtual void clear_memory() = 0;
    virtual void set_ultra_aggresive_building_expansion(int flag) = 0;
    virtual void modify_grndgrw(double x) = 0;
    virtual void modify_bulinit(double x) = 0;
    virtual void modify_bulgrow(double x) = 0;
    virtual void modify_bughost(double x) = 0;
    virtual void modify_veghost(double x) = 0;
    virtual void modify_veggeom(double x) = 0;
    virtual void modify_vegeexp(double x) = 0;
    virtual void set_max_building_size(double size) = 0;
    virtual void set_min_building_size(double distance) = 0;
    virtual void set_min_building_height(double height) = 0;
    virtual void set_low_vegetation_limit(double limit) = 0;
    virtual void set_med_vegetation_limit(double limit) = 0;
    virtual void loadBufferData(const float* coords, const ClassCode* classes, const bool* isLast, int count) = 0;
    virtual void run(Calculation_Mode mode) = 0;
    virtual void saveClassesToBuffer(ClassCode* classes, int count) = 0;
    // Called on the worker thread before each step of run(), naming it.
    virtual void set_progress_callback(std::function<void(const std::string&)> callback) = 0;
    // Asked on the worker thread before each step of run() and between its passes; true stops
    // the run there (the classes it was given stay unsaved).
    virtual void set_stop_check(std::function<bool()> check) = 0;
};

// Makes a fresh library object; called on the GUI thread, once per job.
using ClassificationLibraryFactory = std::function<std::unique_ptr<IClassificationLibrary>()>;
