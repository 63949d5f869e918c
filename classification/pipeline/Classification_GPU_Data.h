#pragma once

// The device context of the classification pipeline: the points on the device (held in the
// order of the grid in force, one array per field) and their records on the host, the current
// decomposition into grid cells (its occupied cells only), the input-class mask of the
// running step and one parameter slot for every value a pipeline operation reads. The steps
// fill the slots (through the setters, or directly) and call one operation. Once uploaded, the
// device holds the master copy of the points: every operation's results stay there across
// regrids, and the host copies are brought up to date only when read after a sync_to_host
// (a run copies its points back once, when its caller reads the classes).
//
// The device is a CUDA GPU when the library was built with the CUDA back end and the CUDA
// runtime reports a usable device; otherwise it is the host itself, worked on by all cores
// through the CPU back end. Both run the same kernels. The environment variable
// QUILLANT_BACKEND=cpu keeps to the CPU back end even where a GPU is usable.
//
// Not thread-safe: one caller thread drives an object; every operation is synchronous.
// Errors of the device (other than a launch asking for too many resources, which halves the
// block size) and grids that cannot be allocated throw std::runtime_error with the reason.

#include "pipeline/GpuRecords.h"
#include "pipeline/SliceReduction.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace quillant {
// Thrown by an operation that found its stop check answering true (set_stop_check): not an
// error, so not a std::exception; the run that set the check catches it.
struct RunStopped {};
}

namespace quillant::pipeline {
class CpuCores;
class DeviceBackend;
struct DeviceArrays;
struct KernelView;
struct PointFields;
struct GroundIndex;
}

class Classification_GPU_Data {
public:
    // Defaults of every slot, message level 4, device 0 (set_cuda_device(0)), empty buffers.
    Classification_GPU_Data();
    ~Classification_GPU_Data();
    Classification_GPU_Data(const Classification_GPU_Data&) = delete;
    Classification_GPU_Data& operator=(const Classification_GPU_Data&) = delete;

    // --- Housekeeping -----------------------------------------------------------------
    void set_message_level(int level);              // clamped to 0..4
    int get_message_level() const { return m_message_level; }

    // Makes device `index` current and returns its name; an index beyond the device count
    // keeps the current device with a warning. On the CPU back end there is one device.
    std::string set_cuda_device(int index);

    // Copies count records into the host copy (the next upload takes them to the device); a
    // null array clears data_loaded and returns false.
    bool load_points(const CF_Point* points, int count);
    // Makes the host copy `count` records (data_loaded) and returns them, for the caller to
    // fill before the next upload takes them to the device. Their contents are undefined: the
    // caller writes every field of every record (on as many threads as it likes, so that a
    // new array is first touched by the threads that fill it, not zeroed on this one first).
    std::span<CF_Point> load_points(int count);
    // The host copy (classes, normals, height indexes as the device holds them, when a
    // sync_to_host came since the last read).
    std::span<const CF_Point> get_points() const;

    // Input-class mask of the next operation: mask[c] >= 1 admits class c (n entries, 0..n-1).
    void set_input_classes(const int* mask, int n);

    // Asks for the host copies of the points, index-to-group and group records: each is
    // brought up to date from the device when next read (get_points and the host getters), so
    // a read sees the records as the device holds them then, and a copy never read is never
    // made.
    bool sync_to_host();

    // Uploads the host copy and decomposes it into cells of the given sizes (size_z 0: one
    // cell over the whole height). False, changing nothing, while no points are loaded. The
    // cells grow (by 0.5 in every direction per step, as many steps as needed) while the grid
    // would have more columns than its points justify or the run would exceed the memory budget
    // or the device's free memory.
    bool upload_and_decompose(double size_x, double size_y, double size_z);
    bool decompose_2d(double size_x, double size_y);

    // Frees every device array and host copy; keeps data_loaded, the grid and the slots.
    void release_buffers();

    // Asked before every kernel launch (a few milliseconds of work apart on the cores); when it
    // answers true the operation throws quillant::RunStopped, leaving the points half worked
    // on. An empty check removes it.
    void set_stop_check(std::function<bool()> check) { m_stop_check = std::move(check); }

    // Waits for the device and returns the last error code: 0 none, 7 a launch asked for too
    // many resources. Any other error throws std::runtime_error with the device's error text.
    int check_cuda_error() const;

    // One console line "text value" when the message level is at least `level`.
    void print_message(const std::string& text, int value, int level) const;
    void print_message(const std::string& text, std::int64_t value, int level) const;
    void print_message(const std::string& text, float value, int level) const;
    void print_message(const std::string& text, double value, int level) const;
    void print_message(const std::string& text, const std::string& value, int level) const;
    void print_message(const std::string& text, int level) const;   // "text " alone

    // --- Operations (each works on the grid in force and the input-class mask) ----------
    void decompose(double size_x, double size_y, double size_z);
    void calculate_normals();          // order/chaos/line: target_class, second_class, third_class
    void reset_classes();              // target_class, reset_distance, magnet_class
    void find_low_points();            // target_class = low-point class
    void calculate_height_index();
    void find_ground_seeds();          // hindex_limit, ground_class
    void grow_ground();                // target_class = ground class, grow_ slots
    void correct_low_points();         // ground_class, lowpoints_class, target_class = neutral
    void initial_building_filter();
    void grow_buildings();
    void classify_vegetation();

    // --- State (read-only) --------------------------------------------------------------
    bool is_data_loaded() const { return m_data_loaded; }
    int get_device_index() const { return m_device_index; }
    float get_thread_fraction() const { return m_thread_fraction; }
    const CF_DecompositionGridParameters& get_grid() const { return m_grid; }
    // Occupied cells of the grid in force (only they have records).
    std::int64_t get_groups_count() const { return m_groups_count; }
    int get_points_count() const { return m_points_count; }
    std::span<const CF_IndexToGroup> get_host_index_to_group() const;
    std::span<const CF_DecompositionGroups> get_host_groups() const;
    std::span<const CF_GroupCoordinates> get_host_group_coordinates() const;
    // The occupied cells adjacent to an occupied cell of the grid in force (itself included), in
    // ascending place in the grid: those its neighbourhood walks read (for inspection).
    std::vector<int> neighbour_cells(int cell) const;
    int get_host_points_count() const;
    std::int64_t get_host_groups_count() const;
    // The input-class mask last uploaded (host view, for inspection).
    const std::vector<int>& get_input_classes() const { return m_input_classes; }

    bool is_using_gpu() const;
    // "CUDA <device name>" or "CPU (OpenMP, <n> threads)".
    std::string get_backend_name() const;

    // Bytes the context may hold (its device arrays, and its host copy where the device is the
    // host); grids are coarsened to keep within it. 0 restores the default: half the host's
    // memory, or of what the process's address-space limit leaves. The environment variable
    // QUILLANT_MEMORY_BUDGET (bytes) sets the same at construction.
    void set_memory_budget(std::uint64_t bytes);
    std::uint64_t get_memory_budget() const { return m_memory_budget; }

    // --- CPU back-end settings: let tests drive the memory-shortage and launch paths -----
    // Free "device" memory the CPU back end reports (bytes); 0 = the system's available memory.
    // The environment variable QUILLANT_CPU_FREE_MEMORY sets the same at construction.
    void set_cpu_free_memory(std::uint64_t bytes);
    // Launches wider than this many threads per block fail as "too many resources" (code 7)
    // on the CPU back end; 0 = no limit, below 0 = every launch fails so.
    void set_cpu_launch_thread_limit(int threads);
    // The next wait for the CPU back end reports this device error.
    void set_cpu_simulated_error(int code, const std::string& text);
    // Threads of the CPU back end and of the loops below (0 = OpenMP's default for the calling
    // thread: all cores unless OMP_NUM_THREADS or omp_set_num_threads says otherwise, and no
    // more than OMP_THREAD_LIMIT).
    void set_cpu_threads(int threads);
    // A loop of the host over the items 0 .. n-1, on the threads above when n is at least
    // `minimum` (else on the calling thread): part(slice, begin, end) for each of its
    // contiguous slices, in no set order. Returns once all are done.
    void on_host_cores(std::int64_t n, std::int64_t minimum,
                       const std::function<void(int slice, std::int64_t begin, std::int64_t end)>& part);
    // The reduction of slice(begin, end) over the slices of such a loop, merged in slice order.
    template <class T, class Merge, class Slice>
    T reduce_on_host_cores(std::int64_t n, std::int64_t minimum, T empty, const Merge& merge, const Slice& slice)
    {
        return quillant::pipeline::reduceSlices(n, host_slices(n, minimum), std::move(empty), merge, slice,
                                                [&](int count, const auto& part) { on_host_slices(n, count, part); });
    }

    // --- Parameter slots (the steps write them; a slot keeps its value across steps) -----
    int target_class = 0;
    int second_class = 0;
    int third_class = 0;
    int ground_class = 2;
    int lowpoints_class = 8;
    int aux_class_1 = 6;                // fixed: building neighbour class of the vegetation passes
    int order_class = 10;
    int aux_class_2 = 11;               // fixed: chaos class of the vegetation passes
    int aux_class_3 = 0;                // fixed: never-classified class of the vegetation passes
    int line_class = 13;
    double reset_distance = 0.0;
    int magnet_class = 0;
    double nn_search_range = 1.5;
    int inner = 1000;
    int minimal_number = 3;
    float hindex_limit = 0.001f;
    int grow_iterations = 50;
    double grow_distance_from_plane = 0.05;
    float grow_min_angle_cos = 0.99f;
    double grow_search_range = 1.5;
    double grow_lowest_range = 0.5;
    float grow_max_angle_cos = 0.11f;
    double grow_height_diff = 0.3;
    double correction_range = 1.0;
    double building_range = 1.5;
    double building_ground_range = 2.0;
    double building_distance_from_plane = 0.2;
    float building_angle_cos = 0.9f;
    int minNoN = 5;
    float procOfBP = 0.5f;
    float procOfGhost = 0.2f;
    double min_height_above_ground = 1.8;
    int iterations_BB = 10;
    double expand_range = 1.5;
    double expand_distance_from_plane = 0.4;
    int iterations_BB2 = 3;
    double expand_ground_range = 1.0;
    double detailsHeight = 0.4;
    double vegetation_range = 2.0;
    double distance_from_ground = 0.3;
    float vegetation_angle_cos = 0.9f;
    float procOfChaos = 0.5f;
    float procOfGhostsVeg = 0.5f;
    float procOfOrder = 0.5f;
    float procOfPlant = 0.5f;
    double llimit = 0.4;
    double mlimit = 2.0;
    int iterations_veg = 10;
    float lowveg_ratio = 0.5f;          // written directly by the vegetation step

    void set_target_class(int v) { target_class = v; }
    void set_second_class(int v) { second_class = v; }
    void set_third_class(int v) { third_class = v; }
    void set_ground_class(int v) { ground_class = v; }
    void set_lowpoints_class(int v) { lowpoints_class = v; }
    void set_order_class(int v) { order_class = v; }
    void set_line_class(int v) { line_class = v; }
    void set_reset_distance(double v) { reset_distance = v; }
    void set_magnet_class(int v) { magnet_class = v; }
    void set_nn_search_range(double v) { nn_search_range = v; }
    void set_inner(int v) { inner = v; }
    void set_minimal_number(int v) { minimal_number = v; }
    void set_hindex_limit(float v) { hindex_limit = v; }
    void set_grow_iterations(int v) { grow_iterations = v; }
    void set_grow_distance_from_plane(double v) { grow_distance_from_plane = v; }
    void set_grow_min_angle_cos(float v) { grow_min_angle_cos = v; }
    void set_grow_search_range(double v) { grow_search_range = v; }
    void set_grow_lowest_range(double v) { grow_lowest_range = v; }
    void set_grow_max_angle_cos(float v) { grow_max_angle_cos = v; }
    void set_grow_height_diff(double v) { grow_height_diff = v; }
    void set_correction_range(double v) { correction_range = v; }
    void set_building_range(double v) { building_range = v; }
    void set_building_ground_range(double v) { building_ground_range = v; }
    void set_building_distance_from_plane(double v) { building_distance_from_plane = v; }
    void set_building_angle_cos(float v) { building_angle_cos = v; }
    void set_minNoN(int v) { minNoN = v; }
    void set_procOfBP(float v) { procOfBP = v; }
    void set_procOfGhost(float v) { procOfGhost = v; }
    void set_min_height_above_ground(double v) { min_height_above_ground = v; }
    void set_iterations_BB(int v) { iterations_BB = v; }
    void set_expand_range(double v) { expand_range = v; }
    void set_expand_distance_from_plane(double v) { expand_distance_from_plane = v; }
    void set_iterations_BB2(int v) { iterations_BB2 = v; }
    void set_expand_ground_range(double v) { expand_ground_range = v; }
    void set_detailsHeight(double v) { detailsHeight = v; }
    void set_vegetation_range(double v) { vegetation_range = v; }
    void set_distance_from_ground(double v) { distance_from_ground = v; }
    void set_vegetation_angle_cos(float v) { vegetation_angle_cos = v; }
    void set_procOfChaos(float v) { procOfChaos = v; }
    void set_procOfGhostsVeg(float v) { procOfGhostsVeg = v; }
    void set_procOfOrder(float v) { procOfOrder = v; }
    void set_procOfPlant(float v) { procOfPlant = v; }
    void set_llimit(double v) { llimit = v; }
    void set_mlimit(double v) { mlimit = v; }
    void set_iterations_veg(int v) { iterations_veg = v; }

private:
    // The slices of a loop of the host over n items, and such a loop in `count` slices.
    int host_slices(std::int64_t n, std::int64_t minimum) const;
    void on_host_slices(std::int64_t n, int count,
                        const std::function<void(int slice, std::int64_t begin, std::int64_t end)>& part);
    template <class Kernel>
    void launch(const char* name, const Kernel& kernel, std::int64_t items, int startThreads,
                bool decompositionLabels = false);
    int block_size() const;             // T0: max threads per block x thread_fraction, >= 1
    // The arrays of a launch that writes no classes (or writes them in place, each its own).
    quillant::pipeline::KernelView kernel_view();
    // The arrays of a launch that writes classes: it reads the classes as they are and writes
    // into a copy of them, which finish_class_pass makes the classes. A kernel whose items
    // carry their own classes over (KernelView::carryClass, one item per point) needs no copy.
    quillant::pipeline::KernelView class_pass(bool carried = false);
    void finish_class_pass();
    // Runs one class pass of `kernel` (made from the view) over the points.
    template <class MakeKernel>
    void run_class_pass(const char* name, MakeKernel&& make);
    // The records on the host into the device's sorted arrays (in point order until sorted),
    // and the sorted arrays back into records on the host.
    void unpack_points();
    void pack_points() const;
    quillant::pipeline::PointFields fields();
    // The ground index of a growth iteration (classes as `view` reads them), made anew or
    // redone in the cells `only` flags.
    quillant::pipeline::GroundIndex ground_index(const quillant::pipeline::KernelView& view, int sampleDivisor,
                                                 const std::uint8_t* only);
    void check_allocation(bool ok, const char* method, const std::string& what, std::uint64_t bytes);
    // Bytes the context holds: its device arrays, and its host copy where the device is the host.
    double held_bytes() const;
    // Brings the host copies up to date when a sync_to_host asked for them.
    // Which host copies a sync_to_host asked for and no read has brought up to date yet.
    enum HostCopy : unsigned { kHostPoints = 1, kHostIndexToGroup = 2, kHostGroups = 4, kHostGroupCoordinates = 8,
                               kAllHostCopies = 15 };
    void refresh_host(unsigned copies) const;
    // The host copy made ready for n records, which the device does not hold yet.
    void hold_host_points(std::size_t n);

    std::unique_ptr<quillant::pipeline::CpuCores> m_cores;   // before the back end that uses it
    std::unique_ptr<quillant::pipeline::DeviceBackend> m_backend;
    std::unique_ptr<quillant::pipeline::DeviceArrays> m_dev;

    int m_message_level = 4;
    std::function<bool()> m_stop_check;
    std::uint64_t m_memory_budget = 0;
    bool m_data_loaded = false;
    int m_device_index = 0;
    float m_thread_fraction = 1.0f;
    CF_DecompositionGridParameters m_grid;
    // The limits of the coordinates on the device (found at the first grid after an upload).
    CF_DecompositionGridParameters m_limits;
    bool m_limits_known = false;
    std::int64_t m_groups_count = 0;
    int m_points_count = 0;
    std::int64_t m_input_classes_count = 0;
    std::vector<int> m_input_classes;
    // Host arrays whose records are always written whole before they are read: growing one
    // leaves the new records unset instead of zeroing them on the caller's thread (a fresh
    // array of a large cloud is then first touched by the threads that fill it).
    template <class T>
    struct RecordAllocator : std::allocator<T> {
        template <class U>
        struct rebind {
            using other = RecordAllocator<U>;
        };
        RecordAllocator() = default;
        template <class U>
        RecordAllocator(const RecordAllocator<U>&) noexcept
        {
        }
        template <class U>
        void construct(U*) noexcept
        {
        }
        template <class U, class... Args>
        void construct(U* p, Args&&... args)
        {
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
        }
    };
    template <class T>
    using HostArray = std::vector<T, RecordAllocator<T>>;
    // The host copies, refreshed when read after a sync_to_host (so mutable).
    mutable HostArray<CF_Point> m_h_points;
    mutable HostArray<CF_IndexToGroup> m_h_index_to_group;
    mutable HostArray<CF_DecompositionGroups> m_h_groups;
    mutable HostArray<CF_GroupCoordinates> m_h_group_coordinates;
    mutable unsigned m_sync_requested = 0;   // HostCopy flags
    // Which side holds the latest records: the host after a load (the device after the
    // upload), the device after any launch that may write points.
    mutable bool m_host_current = true;
    bool m_device_current = false;
};
