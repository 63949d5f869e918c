#pragma once

// The public interface of libquillant, the automatic classification library. This is the
// one header a caller compiles against; it needs nothing but the C++ standard library.
//
// A caller creates one Calssification_Controll with its own new (or on its stack), hands it
// plain arrays (coordinates, classes, last-return flags), runs it and reads the classes back.
// Every operation is synchronous and runs on the caller's thread; a controller and its
// copies must be used by one thread at a time. The caller allocates and frees every array;
// the library copies what it needs during a call and keeps no pointer to the caller's memory.
//
// Errors are reported as message lines ("label value"), never as result codes; the lines go
// to standard output unless the host gives its sink (quillant_set_message_sink).
// Only std::bad_alloc and the LAS layer's exceptions (from las_load and las_save) leave
// the library.
//
// The names are spelled as the library has always exported them ("Calssification_Controll",
// "set_ultra_aggresive_building_expansion"); callers depend on them letter for letter.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#if defined(_WIN32)
#  if defined(QUILLANT_BUILDING)
#    define QUILLANT_EXPORT __declspec(dllexport)
#  else
#    define QUILLANT_EXPORT __declspec(dllimport)
#  endif
#else
#  define QUILLANT_EXPORT __attribute__((visibility("default")))
#endif

// Which stages of the sequence run() executes and save_macro() writes. INVALID (what the
// caller's dialog produces for a combination of classes that no mode covers) runs nothing.
enum Calculation_Mode : int {
    ALL_CLASSES = 0,
    GROUND = 1,
    GROUND_AND_BUILDINGS = 2,
    BUILDINGS = 3,
    BUILDINGS_AND_VEGETATION = 4,
    VEGETATION = 5,
    INVALID = 6
};

// Search strategy (careful, normal, intensive) combined with the expansion strategy
// (mild, aggressive) of the ground group.
enum Ground_Strat : int {
    CAREFULL_MILD = 0,
    CAREFULL_AGGRESSIVE = 1,
    NORMAL_MILD = 2,
    NORMAL_AGGRESSIVE = 3,
    INTENSIVE_MILD = 4,
    INTENSIVE_AGGRESSIVE = 5
};

enum Vegetation_Strat : int {
    NORMAL = 0,
    LARGE_RADIUS = 1
};

enum Point_Density : int {
    LOW = 0,
    MEDIUM = 1,
    HIGH = 2
};

// The finishing group of a sequence: an optional building fill, an optional vegetation
// fill (each with its search range in metres), then always the reset of the working classes.
struct QUILLANT_EXPORT Classification_Finish_Settings {
    bool Fill_Holes_Building;
    bool Fill_Holes_Vegetation;
    double Building_Search_Range;
    double Vegetation_Search_Range;

    Classification_Finish_Settings();   // false, false, 2.0, 2.0
    Classification_Finish_Settings(bool fillHolesBuilding, bool fillHolesVegetation,
                                   double buildingSearchRange, double vegetationSearchRange);
    Classification_Finish_Settings(const Classification_Finish_Settings&) = default;
    Classification_Finish_Settings& operator=(const Classification_Finish_Settings& other);
    ~Classification_Finish_Settings();
};

class Classification_Process;
class Modifier;

// The controller. Copies are further handles to the same processing and tuning objects;
// those live until the last handle is gone. Not thread-safe: one thread at a time.
class QUILLANT_EXPORT Calssification_Controll {
public:
    Calssification_Controll();
    Calssification_Controll(const Calssification_Controll& other);
    Calssification_Controll& operator=(const Calssification_Controll& other);
    ~Calssification_Controll();

    // Sequence of steps. Both replace every step, so tuning calls must follow them.
    void create_default_sequence();   // NORMAL_MILD, NORMAL, HIGH, default finish settings
    void create_sequence(Ground_Strat ground, Vegetation_Strat vegetation,
                         Point_Density density, Classification_Finish_Settings finish);

    // Text files describing the sequence and the tuning values; failures are silent.
    void save_macro(const std::string& path, const std::string& parameterText,
                    Calculation_Mode mode);
    void save_ini(const std::string& path);

    // LAS files classified directly; the LAS layer's exceptions reach the caller.
    void las_load(const std::string& path);
    void las_save(const std::string& path);

    // Plain arrays: 3 × count floats (x, y, z of each point), count classes, count flags
    // (a byte of 1 marks a last return). A class is the 16 bits of its short taken as an
    // unsigned code, 0 to 65535: a caller holding unsigned 16-bit codes passes their bytes as
    // they are (class 40000 goes in as the short -25536 and comes back as it went in).
    void loadBufferData(const float* coordinates, const short* classes, const bool* isLast,
                        int count);
    // Writes the classes only when count equals the number of points held.
    void saveClassesToBuffer(short* classes, int count);

    void run(Calculation_Mode mode);
    // Optional: called by run() on the calling thread before each step it runs, with a
    // short text naming the stage and the step's place ("ground, step 3 of 12"). An empty
    // callback removes it.
    void set_progress_callback(std::function<void(const std::string&)> callback);
    // Optional: asked by run() on the calling thread before each step and between the passes
    // of a step (milliseconds of work apart). When it answers true, run() stops there, drops
    // the points (saveClassesToBuffer then leaves the caller's classes as they were, as after
    // a failed run) and returns. The caller's cancel sets what it reads, from any thread. An
    // empty callback removes it.
    void set_stop_check(std::function<bool()> stopRequested);

    void set_message_level(int level);   // clamped to 0..4
    void clear_memory();                 // drops the points; sequence and tuning stay

    // Tuning of the current sequence, relative to the sequence as it was built.
    void modify_grndgrw(double x);   // -1..1
    void modify_bulinit(double x);   // -1..1
    void modify_bulgrow(double x);   // -1..1
    void modify_bughost(double x);   // 0..1
    void modify_veghost(double x);   // 0..1
    void modify_veggeom(double x);   // -1..1
    void modify_vegeexp(double x);   // -1..1
    void set_ultra_aggresive_building_expansion(int flag);   // 0 or 1
    void set_max_building_size(double size);
    void set_min_building_size(double distance);
    void set_min_building_height(double height);
    void set_low_vegetation_limit(double limit);
    void set_med_vegetation_limit(double limit);

    // Accepted and ignored: the class numbers are fixed by the steps of the sequence.
    void set_class_id_ground(int id);
    void set_class_id_low_points(int id);
    void set_class_id_buildings(int id);
    void set_class_id_unclassified(int id);
    void set_class_id_vegetation_low(int id);
    void set_class_id_vegetation_medium(int id);
    void set_class_id_vegetation_high(int id);

private:
    std::shared_ptr<Classification_Process> process;
    std::shared_ptr<Modifier> modifier;
};

// Where the library's message lines go: each line without its end, with its importance (0, the
// lines every level shows, errors and warnings among them, up to 4 for detail), on the thread
// that runs a controller. An empty sink restores standard output. Thread-safe.
QUILLANT_EXPORT void quillant_set_message_sink(std::function<void(int importance, const std::string& line)> sink);

// Asks the driver of a dual-GPU computer to run the process's CUDA work on the NVIDIA GPU.
// The library never reads it.
extern "C" QUILLANT_EXPORT std::uint32_t NvOptimusEnablementCuda;
