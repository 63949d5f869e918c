#include "classification/Point_Data.h"

#include "classification/Messages.h"
#include "pipeline/Classification_GPU_Data.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <sstream>
#include <stdexcept>

namespace {
constexpr std::int64_t kParallelPoints = 65536;   // fewer points are loaded and saved on one core
}

void Point_Data::require_finite(double x, double y, double z, std::size_t index)
{
    if (std::isfinite(x) && std::isfinite(y) && std::isfinite(z))
        return;
    std::ostringstream text;
    text << "point " << index << " has a coordinate that is not a finite number (" << x << ", " << y << ", " << z
         << "); no points loaded";
    throw std::invalid_argument(text.str());
}

void Point_Data::loadBufferData(const float* coordinates, const ClassCode* classes,
                                const bool* isLast, int count)
{
    forget_failed_load();
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    const std::int64_t m = static_cast<std::int64_t>(n);
    // One pass on all cores: the first point that is not finite (the one an error names), and
    // the limits (exact whatever the order).
    struct Scan {
        std::int64_t firstBad;
        double lo[3], hi[3];
    };
    const Scan none{m, {HUGE_VAL, HUGE_VAL, HUGE_VAL}, {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL}};
    auto merge = [](const Scan& a, const Scan& b) {
        Scan r{std::min(a.firstBad, b.firstBad), {}, {}};
        for (int k = 0; k < 3; ++k) {
            r.lo[k] = std::min(a.lo[k], b.lo[k]);
            r.hi[k] = std::max(a.hi[k], b.hi[k]);
        }
        return r;
    };
    const Scan scan = m_context->reduce_on_host_cores(m, kParallelPoints, none, merge, [&](std::int64_t begin,
                                                                                         std::int64_t end) {
        Scan r = none;
        for (std::int64_t i = begin; i < end; ++i) {
            const float* c = coordinates + 3 * i;
            if (!(std::isfinite(c[0]) && std::isfinite(c[1]) && std::isfinite(c[2]))) {
                r.firstBad = std::min(r.firstBad, i);
                continue;
            }
            for (int k = 0; k < 3; ++k) {
                r.lo[k] = std::min(r.lo[k], static_cast<double>(c[k]));
                r.hi[k] = std::max(r.hi[k], static_cast<double>(c[k]));
            }
        }
        return r;
    });
    const std::int64_t firstBad = scan.firstBad;
    if (firstBad < m) {
        const float* c = coordinates + 3 * firstBad;
        drop_records();   // a refused load leaves nothing to classify, not the previous points
        require_finite(c[0], c[1], c[2], static_cast<std::size_t>(firstBad));
    }
    if (n > 0)
        bounds = {scan.lo[0], scan.hi[0], scan.lo[1], scan.hi[1], scan.lo[2], scan.hi[2]};
    const double hx = (bounds[1] - bounds[0]) * 0.5;
    const double hy = (bounds[3] - bounds[2]) * 0.5;
    const double hz = (bounds[5] - bounds[4]) * 0.5;

    // Filled where the context keeps them (a count of zero still loads: an empty cloud), every
    // field of every record, on all cores.
    const std::span<CF_Point> records = m_context->load_points(static_cast<int>(n));
    m_context->on_host_cores(m, kParallelPoints, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i) {
            CF_Point r;   // no normal, no height index
            r.x = (static_cast<double>(coordinates[3 * i]) - bounds[0]) - hx;
            r.y = (static_cast<double>(coordinates[3 * i + 1]) - bounds[2]) - hy;
            r.z = (static_cast<double>(coordinates[3 * i + 2]) - bounds[4]) - hz;
            r.class_idx = classes[i];
            // Only a flag byte of exactly 1 marks a last return (read as a byte: the caller's
            // array may hold other values).
            r.is_last = reinterpret_cast<const unsigned char*>(isLast)[i] == 1 ? 1 : 0;
            records[static_cast<std::size_t>(i)] = r;
        }
    });
}

void Point_Data::saveClassesToBuffer(ClassCode* classes, int count) const
{
    const auto points = m_context->get_points();
    if (count < 0 || static_cast<std::size_t>(count) != points.size()) {
        print_label("Unexpected loss of data, point classes can't be saved", 0);
        return;
    }
    const std::int64_t n = count;
    m_context->on_host_cores(n, kParallelPoints, [&](int, std::int64_t begin, std::int64_t end) {
        for (std::int64_t i = begin; i < end; ++i)
            classes[i] = ClassCode(points[static_cast<std::size_t>(i)].class_idx & 0xFFFF);
    });
}

void Point_Data::computeNormals(int orderClass, int chaosClass, int lineClass)
{
    if (!m_context->is_data_loaded()) {
        print_label("ERROR! Data not loaded!", 0);
        return;
    }
    m_context->upload_and_decompose(cell_size, cell_size, cell_size);
    m_context->sync_to_host();
    m_context->set_target_class(orderClass);
    m_context->set_second_class(chaosClass);
    m_context->set_third_class(lineClass);
    m_context->calculate_normals();
    m_context->sync_to_host();
}

void Point_Data::clear()
{
    drop_las_points();
    drop_records();
}

void Point_Data::drop_records()
{
    m_context->release_buffers();
    // The context keeps data_loaded through release_buffers; a null load clears it, so that
    // a run after clearing is seen as a run without data.
    m_context->load_points(nullptr, 0);
}

bool Point_Data::has_points() const
{
    return m_context->is_data_loaded() && !m_context->get_points().empty();
}

int Point_Data::held_points() const
{
    return static_cast<int>(m_context->get_points().size());
}

void Point_Data::print_message(const std::string& label, const std::string& text,
                               int importance) const
{
    quillant::printMessage(kMessageLevel, importance, label, text);
}

void Point_Data::print_label(const std::string& label, int importance) const
{
    quillant::printMessage(kMessageLevel, importance, label);
}

void Point_Data::print_count(const std::string& label, std::int64_t value, int importance) const
{
    quillant::printMessage(kMessageLevel, importance, label, value);
}

void Point_Data::print_value(const std::string& label, double value) const
{
    quillant::printMessage(kMessageLevel, 4, label, value);
}
