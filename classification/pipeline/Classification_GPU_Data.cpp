#include "pipeline/Classification_GPU_Data.h"

#include "pipeline/detail/CpuCores.h"
#include "pipeline/detail/DeviceArrays.h"
#include "pipeline/detail/HostMemory.h"
#include "pipeline/detail/Launch.h"
#include "pipeline/MessageSink.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <algorithm>
#include <stdexcept>
#include <type_traits>

using quillant::pipeline::CpuCores;
using quillant::pipeline::DeviceArrays;
using quillant::pipeline::DeviceBackend;
using quillant::pipeline::KernelView;

namespace {

constexpr std::int64_t kParallelRecords = 65536;   // fewer records are copied on one core

// The GPU when the CUDA back end is built and finds a usable device (unless QUILLANT_BACKEND
// asks for the CPU), else the CPU back end; `why` says why the CPU was chosen.
std::unique_ptr<DeviceBackend> chooseBackend(CpuCores& cores, std::string& why)
{
    const char* wanted = std::getenv("QUILLANT_BACKEND");
    if (wanted && std::strcmp(wanted, "cpu") == 0) {
        why = "QUILLANT_BACKEND=cpu";
        return quillant::pipeline::makeOmpBackend(cores);
    }
#ifdef QUILLANT_WITH_CUDA
    if (auto gpu = quillant::pipeline::makeCudaBackend())
        return gpu;
    why = "no usable CUDA device";
#else
    why = "library built without CUDA";
#endif
    return quillant::pipeline::makeOmpBackend(cores);
}

// Half the host's memory, or of what the process's address-space and data limits leave.
std::uint64_t defaultMemoryBudget()
{
    const std::uint64_t physical = quillant::pipeline::physicalMemory();
    const std::uint64_t limit = quillant::pipeline::limitHeadroom();
    return (physical < limit ? physical : limit) / 2;
}

} // namespace

Classification_GPU_Data::Classification_GPU_Data()
{
    m_memory_budget = defaultMemoryBudget();
    if (const char* env = std::getenv("QUILLANT_MEMORY_BUDGET"); env && std::strtoull(env, nullptr, 10) > 0)
        m_memory_budget = std::strtoull(env, nullptr, 10);
    std::string why;
    m_cores = std::make_unique<CpuCores>();
    m_backend = chooseBackend(*m_cores, why);
    if (const char* env = std::getenv("QUILLANT_PROFILE"); env && std::strcmp(env, "1") == 0)
        m_backend = quillant::pipeline::makeProfiledBackend(std::move(m_backend));
    m_dev = std::make_unique<DeviceArrays>(*m_backend);
    set_message_level(4);
    print_message("Pipeline back end:", m_backend->isGpu() ? std::string("CUDA") : "CPU, OpenMP (" + why + ")", 2);
    set_cuda_device(0);
    release_buffers();
}

Classification_GPU_Data::~Classification_GPU_Data()
{
    m_dev.reset();   // the arrays go back to the back end before it goes
}

void Classification_GPU_Data::set_message_level(int level)
{
    m_message_level = level < 0 ? 0 : (level > 4 ? 4 : level);
}

std::string Classification_GPU_Data::set_cuda_device(int index)
{
    const int count = m_backend->deviceCount();
    if (index >= 0 && index < count) {
        const std::string name = m_backend->selectDevice(index);
        print_message("New Cuda device set :", name, 0);
        m_device_index = index;
        return name;
    }
    print_message("WARNING! Cuda device unchanged! There is no device of index:", index, 0);
    return m_backend->selectDevice(m_device_index);
}

bool Classification_GPU_Data::load_points(const CF_Point* points, int count)
{
    if (!points) {
        m_data_loaded = false;
        return false;
    }
    // Copied on all cores, which are then the ones that first touch the new array.
    const std::span<CF_Point> records = load_points(count);
    on_host_cores(static_cast<std::int64_t>(records.size()), kParallelRecords,
                  [&](int, std::int64_t begin, std::int64_t end) {
                      std::copy(points + begin, points + end, records.begin() + begin);
                  });
    return true;
}

std::span<CF_Point> Classification_GPU_Data::load_points(int count)
{
    const std::size_t n = count > 0 ? static_cast<std::size_t>(count) : 0;
    hold_host_points(n);
    m_h_points.resize(n);   // unset: the caller writes every record
    return m_h_points;
}

void Classification_GPU_Data::hold_host_points(std::size_t n)
{
    m_data_loaded = true;
    if (n > m_h_points.capacity()) {   // a new array: in huge pages where granted
        m_h_points = {};
        m_h_points.reserve(n);
        quillant::pipeline::adviseHugePages(m_h_points.data(), n * sizeof(CF_Point));
    }
    m_host_current = true;
    m_device_current = false;
    m_sync_requested = 0;
}

std::span<const CF_Point> Classification_GPU_Data::get_points() const
{
    refresh_host(kHostPoints);
    return m_h_points;
}

std::span<const CF_IndexToGroup> Classification_GPU_Data::get_host_index_to_group() const
{
    refresh_host(kHostIndexToGroup);
    return m_h_index_to_group;
}

std::span<const CF_DecompositionGroups> Classification_GPU_Data::get_host_groups() const
{
    refresh_host(kHostGroups);
    return m_h_groups;
}

std::span<const CF_GroupCoordinates> Classification_GPU_Data::get_host_group_coordinates() const
{
    refresh_host(kHostGroupCoordinates);
    return m_h_group_coordinates;
}

int Classification_GPU_Data::get_host_points_count() const
{
    refresh_host(kHostPoints);
    return static_cast<int>(m_h_points.size());
}

std::int64_t Classification_GPU_Data::get_host_groups_count() const
{
    refresh_host(kHostGroups);
    return static_cast<std::int64_t>(m_h_groups.size());
}

std::vector<int> Classification_GPU_Data::neighbour_cells(int cell) const
{
    const int slots = quillant::pipeline::neighbourSlots(m_grid);
    std::vector<std::int32_t> list(static_cast<std::size_t>(slots));
    if (cell < 0 || cell >= m_groups_count)
        return {};
    m_backend->copyToHost(list.data(), m_dev->neighbours.get() + static_cast<std::int64_t>(cell) * slots,
                          sizeof(std::int32_t) * slots);
    std::vector<int> cells;
    for (std::int32_t c : list)
        if (c >= 0)
            cells.push_back(c);
    return cells;
}

void Classification_GPU_Data::set_memory_budget(std::uint64_t bytes)
{
    m_memory_budget = bytes > 0 ? bytes : defaultMemoryBudget();
}

void Classification_GPU_Data::set_input_classes(const int* mask, int n)
{
    print_message("Setting Input Classes", 2);
    const int count = mask && n > 0 ? n : 0;
    m_input_classes.assign(mask, mask + count);
    check_allocation(m_dev->inputClasses.allocate(count), "set_input_classes", "the input-class mask",
                     m_dev->inputClasses.bytesFor(count));
    if (count)
        m_backend->copyToDevice(m_dev->inputClasses.get(), mask, sizeof(int) * count);
    check_cuda_error();
}

bool Classification_GPU_Data::sync_to_host()
{
    print_message("Syncing Cuda to Host ", m_points_count, 2);
    print_message("Groups ", m_groups_count, 2);
    m_sync_requested = kAllHostCopies;
    return true;
}

void Classification_GPU_Data::refresh_host(unsigned copies) const
{
    copies &= m_sync_requested;
    if (!copies)
        return;
    m_sync_requested &= ~copies;
    // The copies overwrite every record the device holds; records beyond them (none while the
    // device arrays match the counts) are default ones.
    auto copyBack = [&](auto& host, const auto& device, std::int64_t wanted) {
        using Record = std::remove_reference_t<decltype(host[0])>;
        host.resize(static_cast<std::size_t>(wanted));
        const std::int64_t n = device.size() < wanted ? (device.get() ? device.size() : 0) : wanted;
        if (n > 0)
            m_backend->copyToHost(host.data(), device.get(), static_cast<std::size_t>(n) * sizeof(Record));
        std::fill(host.begin() + n, host.end(), Record{});
        check_cuda_error();
    };
    if ((copies & kHostPoints) && !m_host_current) {
        pack_points();
        m_host_current = true;
    }
    if (copies & kHostIndexToGroup)
        copyBack(m_h_index_to_group, m_dev->indexToGroup, m_points_count);
    if (copies & kHostGroups)
        copyBack(m_h_groups, m_dev->groups, m_groups_count);
    if (copies & kHostGroupCoordinates)
        copyBack(m_h_group_coordinates, m_dev->groupCoordinates, m_groups_count);
}

bool Classification_GPU_Data::upload_and_decompose(double size_x, double size_y, double size_z)
{
    if (!m_data_loaded)
        return false;
    // The device keeps its records (and its arrays) from step to step; a load since the last
    // upload brings new ones.
    if (!m_device_current) {
        m_points_count = static_cast<int>(m_h_points.size());
        unpack_points();
        m_device_current = true;
    }
    decompose(size_x, size_y, size_z);
    return true;
}

bool Classification_GPU_Data::decompose_2d(double size_x, double size_y)
{
    return upload_and_decompose(size_x, size_y, 0.0);
}

void Classification_GPU_Data::release_buffers()
{
    m_dev->release();
    m_limits_known = false;
    m_host_current = true;
    m_device_current = false;
    m_sync_requested = 0;
    m_h_points = {};
    m_h_index_to_group = {};
    m_h_groups = {};
    m_h_group_coordinates = {};
    m_input_classes.clear();
    m_groups_count = 0;
    m_points_count = 0;
}

int Classification_GPU_Data::check_cuda_error() const
{
    const quillant::pipeline::DeviceStatus status = m_backend->synchronize();
    print_message("Error Result: ", status.code, 4);
    if (status.code == 0)
        return 0;
    print_message("ERROR! CUDA returned code: ", status.code, 1);
    if (status.tooManyResources)
        return 7;
    throw std::runtime_error("Classification_GPU_Data::check_cuda_error - CUDA error " + std::to_string(status.code)
                             + ": " + status.text);
}

void Classification_GPU_Data::check_allocation(bool ok, const char* method, const std::string& what,
                                               std::uint64_t bytes)
{
    if (ok)
        return;
    const std::string text = std::string("Classification_GPU_Data::") + method + " - cannot allocate " + what
                             + " (" + std::to_string(bytes) + " bytes) on " + m_backend->name();
    print_message("ERROR!", text, 0);
    throw std::runtime_error(text);
}

double Classification_GPU_Data::held_bytes() const
{
    return static_cast<double>(m_dev->bytes())
           + (m_backend->isGpu() ? 0.0 : static_cast<double>(sizeof(CF_Point) * m_h_points.size()));
}

int Classification_GPU_Data::block_size() const
{
    const int t = static_cast<int>(static_cast<float>(m_backend->maxThreadsPerBlock()) * m_thread_fraction);
    return t < 1 ? 1 : t;
}

KernelView Classification_GPU_Data::kernel_view()
{
    KernelView v;
    v.itg = m_dev->indexToGroup.get();
    v.groups = m_dev->groups.get();
    v.coords = m_dev->groupCoordinates.get();
    v.neighbours = m_dev->neighbours.get();
    v.slots = quillant::pipeline::neighbourSlots(m_grid);
    v.grid = m_grid;
    v.mask = m_dev->inputClasses.get();
    v.maskSize = static_cast<int>(m_dev->inputClasses.size());
    v.x = m_dev->x.get();
    v.y = m_dev->y.get();
    v.z = m_dev->z.get();
    v.nx = m_dev->nx.get();
    v.ny = m_dev->ny.get();
    v.nz = m_dev->nz.get();
    v.hindex = m_dev->hindex.get();
    v.cls = m_dev->cls.get();
    v.last = m_dev->last.get();
    v.out = m_dev->cls.get();
    v.n = m_points_count;
    return v;
}

KernelView Classification_GPU_Data::class_pass(bool carried)
{
    check_allocation(m_dev->clsOut.allocate(m_points_count), "class_pass", "the classes a pass writes",
                     m_dev->clsOut.bytesFor(m_points_count));
    if (m_points_count > 0 && !carried)
        m_backend->copyOnDevice(m_dev->clsOut.get(), m_dev->cls.get(), m_dev->cls.bytesFor(m_points_count));
    KernelView v = kernel_view();
    v.out = m_dev->clsOut.get();
    return v;
}

void Classification_GPU_Data::finish_class_pass()
{
    m_dev->cls.swap(m_dev->clsOut);
}

void Classification_GPU_Data::unpack_points()
{
    const int n = m_points_count;
    auto allocate = [&](auto& buffer, const char* what) {
        check_allocation(buffer.allocate(n), "upload_and_decompose", what, buffer.bytesFor(n));
    };
    allocate(m_dev->x, "the x coordinates");
    allocate(m_dev->y, "the y coordinates");
    allocate(m_dev->z, "the z coordinates");
    allocate(m_dev->nx, "the normals");
    allocate(m_dev->ny, "the normals");
    allocate(m_dev->nz, "the normals");
    allocate(m_dev->hindex, "the height indexes");
    allocate(m_dev->cls, "the classes");
    allocate(m_dev->last, "the last-return flags");
    allocate(m_dev->indexToGroup, "the index-to-group records");
    // Where the device is the host's memory the records are read where they are.
    const CF_Point* records = m_h_points.data();
    if (m_backend->isGpu()) {
        allocate(m_dev->points, "the point records");
        if (n)
            m_backend->copyToDevice(m_dev->points.get(), m_h_points.data(), sizeof(CF_Point) * n);
        check_cuda_error();
        records = m_dev->points.get();
    }
    m_limits_known = false;
    launch("k_unpackPoints", quillant::pipeline::k_unpackPoints{records, fields(), m_dev->indexToGroup.get()}, n,
           block_size());
    m_dev->points.reset();
    m_host_current = true;   // both hold the same records now
}

void Classification_GPU_Data::pack_points() const
{
    // Logically const: the host copy is a cache of the device's records.
    auto* self = const_cast<Classification_GPU_Data*>(this);
    const int n = m_points_count;
    m_h_points.resize(static_cast<std::size_t>(n));
    CF_Point* records = m_h_points.data();
    if (m_backend->isGpu()) {
        self->check_allocation(m_dev->points.allocate(n), "get_points", "the point records",
                               m_dev->points.bytesFor(n));
        records = m_dev->points.get();
    }
    self->launch("k_packPoints", quillant::pipeline::k_packPoints{self->fields(), m_dev->indexToGroup.get(), records},
                 n, block_size());
    if (m_backend->isGpu()) {
        if (n)
            m_backend->copyToHost(m_h_points.data(), records, sizeof(CF_Point) * n);
        check_cuda_error();
        m_dev->points.reset();
    }
}

quillant::pipeline::PointFields Classification_GPU_Data::fields()
{
    return quillant::pipeline::PointFields{m_dev->x.get(),  m_dev->y.get(),      m_dev->z.get(),
                                           m_dev->nx.get(), m_dev->ny.get(),     m_dev->nz.get(),
                                           m_dev->hindex.get(), m_dev->cls.get(), m_dev->last.get()};
}

namespace {
template <class Value>
void printLine(int level, int importance, const std::string& text, const Value& value)
{
    if (level >= importance)
        quillant::emitMessage(importance, quillant::joinedLine(text, value));
}
} // namespace

void Classification_GPU_Data::print_message(const std::string& text, int value, int level) const
{
    printLine(m_message_level, level, text, value);
}
void Classification_GPU_Data::print_message(const std::string& text, std::int64_t value, int level) const
{
    printLine(m_message_level, level, text, value);
}
void Classification_GPU_Data::print_message(const std::string& text, float value, int level) const
{
    printLine(m_message_level, level, text, value);
}
void Classification_GPU_Data::print_message(const std::string& text, double value, int level) const
{
    printLine(m_message_level, level, text, value);
}
void Classification_GPU_Data::print_message(const std::string& text, const std::string& value, int level) const
{
    printLine(m_message_level, level, text, value);
}
void Classification_GPU_Data::print_message(const std::string& text, int level) const
{
    printLine(m_message_level, level, text, "");
}

bool Classification_GPU_Data::is_using_gpu() const
{
    return m_backend->isGpu();
}

std::string Classification_GPU_Data::get_backend_name() const
{
    return m_backend->name();
}

void Classification_GPU_Data::set_cpu_free_memory(std::uint64_t bytes)
{
    m_backend->setFreeMemoryOverride(bytes);
}

void Classification_GPU_Data::set_cpu_launch_thread_limit(int threads)
{
    m_backend->setLaunchThreadLimit(threads);
}

void Classification_GPU_Data::set_cpu_threads(int threads)
{
    m_cores->setThreads(threads);
}

int Classification_GPU_Data::host_slices(std::int64_t n, std::int64_t minimum) const
{
    return m_cores->slicesFor(n, minimum);
}

void Classification_GPU_Data::on_host_slices(std::int64_t n, int count,
                                             const std::function<void(int, std::int64_t, std::int64_t)>& part)
{
    m_cores->slices(n, count, part);
}

void Classification_GPU_Data::on_host_cores(std::int64_t n, std::int64_t minimum,
                                            const std::function<void(int, std::int64_t, std::int64_t)>& part)
{
    on_host_slices(n, host_slices(n, minimum), part);
}

void Classification_GPU_Data::set_cpu_simulated_error(int code, const std::string& text)
{
    m_backend->setSimulatedError(code, text);
}
