#pragma once

// The point data of a Classification_Process: turns the caller's arrays (or a LAS file)
// into the pipeline's point records, hands them to the pipeline context it owns, gives the
// computed classes back, keeps the LAS header and points of a file read for writing them
// out again, and prints the library's progress messages. Not thread-safe.

#include "fileio/ClassCode.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class Classification_GPU_Data;

class Point_Data {
public:
    static constexpr int kMessageLevel = 4;   // this object prints every message

    Point_Data();
    ~Point_Data();
    Point_Data(const Point_Data&) = delete;
    Point_Data& operator=(const Point_Data&) = delete;

    Classification_GPU_Data& context() { return *m_context; }
    const Classification_GPU_Data& context() const { return *m_context; }

    // Builds one record per point, centred on the points' bounding box, and hands them to
    // the context. coordinates: 3 x count floats; classes, isLast: count entries. A coordinate
    // that is not a finite number refuses the whole load (std::invalid_argument) and leaves
    // no points held.
    void loadBufferData(const float* coordinates, const ClassCode* classes, const bool* isLast,
                        int count);
    // Copies the class of every record into classes when count matches the number held;
    // otherwise prints the loss-of-data message and leaves the array unchanged.
    void saveClassesToBuffer(ClassCode* classes, int count) const;

    // The point-data half of the normal-vector step.
    void computeNormals(int orderClass, int chaosClass, int lineClass);

    // Drops the kept LAS points and the context's buffers, and marks the data as not loaded.
    void clear();
    // Drops only the context's records and buffers (not loaded any more); the kept LAS points
    // stay, so that a save still writes every point of the file read, with its own classes.
    void drop_records();
    // True when points are loaded and there is at least one.
    bool has_points() const;
    int held_points() const;

    // LAS files (the LAS layer's exceptions reach the caller, naming the file).
    void load_las(const std::string& path);
    // Throws std::runtime_error naming both files after a load that failed.
    void save_las(const std::string& path);
    std::size_t kept_las_points() const;

    // "label value" lines on standard output.
    void print_message(const std::string& label, const std::string& text, int importance) const;
    void print_label(const std::string& label, int importance) const;   // "label "
    void print_count(const std::string& label, std::int64_t value, int importance) const;
    void print_value(const std::string& label, double value) const;     // importance 4

    double cell_size = 0.0;
    // minimum x, maximum x, minimum y, maximum y, minimum z, maximum z of the last load
    std::array<double, 6> bounds{};

private:
    void drop_las_points();
    // Points loaded from buffers replace a failed load: a save no longer refuses.
    void forget_failed_load();
    // Grids are sized from the coordinates: a NaN or an infinity must not get that far.
    // Throws std::invalid_argument naming the point.
    static void require_finite(double x, double y, double z, std::size_t index);

    struct Las_Data;   // header and points of the last LAS file read

    std::unique_ptr<Las_Data> m_las;
    std::unique_ptr<Classification_GPU_Data> m_context;
};
