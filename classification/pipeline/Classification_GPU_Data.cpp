#include "pipeline/Classification_GPU_Data.h"

#include <iostream>

namespace quillant::pipeline {
class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;
};
struct DeviceArrays {};
}

Classification_GPU_Data::Classification_GPU_Data() = default;
Classification_GPU_Data::~Classification_GPU_Data() = default;

void Classification_GPU_Data::set_message_level(int level)
{
    m_message_level = level < 0 ? 0 : (level > 4 ? 4 : level);
}

std::string Classification_GPU_Data::set_cuda_device(int) { return "CPU"; }

bool Classification_GPU_Data::load_points(const CF_Point* points, int count)
{
    if (!points) {
        m_data_loaded = false;
        return false;
    }
    m_data_loaded = true;
    m_h_points.assign(points, points + count);
    return true;
}

std::span<const CF_Point> Classification_GPU_Data::get_points() const { return m_h_points; }
void Classification_GPU_Data::set_input_classes(const int* mask, int n) { m_input_classes.assign(mask, mask + n); }
bool Classification_GPU_Data::sync_to_host() { return true; }
bool Classification_GPU_Data::upload_and_decompose(double, double, double) { return m_data_loaded; }
bool Classification_GPU_Data::decompose_2d(double sx, double sy) { return upload_and_decompose(sx, sy, 0.0); }
void Classification_GPU_Data::release_buffers() { m_h_points.clear(); }
int Classification_GPU_Data::check_cuda_error() { return 0; }
void Classification_GPU_Data::print_message(const std::string& t, int v, int l) const { if (m_message_level >= l) std::cout << t << ' ' << v << std::endl; }
void Classification_GPU_Data::print_message(const std::string& t, std::int64_t v, int l) const { if (m_message_level >= l) std::cout << t << ' ' << v << std::endl; }
void Classification_GPU_Data::print_message(const std::string& t, float v, int l) const { if (m_message_level >= l) std::cout << t << ' ' << v << std::endl; }
void Classification_GPU_Data::print_message(const std::string& t, double v, int l) const { if (m_message_level >= l) std::cout << t << ' ' << v << std::endl; }
void Classification_GPU_Data::print_message(const std::string& t, const std::string& v, int l) const { if (m_message_level >= l) std::cout << t << ' ' << v << std::endl; }
void Classification_GPU_Data::print_message(const std::string& t, int l) const { print_message(t, std::string(), l); }
void Classification_GPU_Data::decompose(double, double, double) {}
void Classification_GPU_Data::calculate_normals() {}
void Classification_GPU_Data::reset_classes() {}
void Classification_GPU_Data::find_low_points() {}
void Classification_GPU_Data::calculate_height_index() {}
void Classification_GPU_Data::find_ground_seeds() {}
void Classification_GPU_Data::grow_ground() {}
void Classification_GPU_Data::correct_low_points() {}
void Classification_GPU_Data::initial_building_filter() {}
void Classification_GPU_Data::grow_buildings() {}
void Classification_GPU_Data::classify_vegetation() {}
std::span<const CF_IndexToGroup> Classification_GPU_Data::get_host_index_to_group() const { return m_h_index_to_group; }
std::span<const CF_DecompositionGroups> Classification_GPU_Data::get_host_groups() const { return m_h_groups; }
bool Classification_GPU_Data::is_using_gpu() const { return false; }
std::string Classification_GPU_Data::get_backend_name() const { return "CPU"; }
void Classification_GPU_Data::set_cpu_free_memory(std::uint64_t) {}
void Classification_GPU_Data::set_cpu_launch_thread_limit(int) {}
void Classification_GPU_Data::set_cpu_threads(int) {}
