// The exported controller: forwards every call to the shared process and tuning object and
// keeps the library's boundary rule. Only std::bad_alloc and the LAS layer's exceptions
// (from las_load and las_save, naming the file) leave the library; any other failure is
// printed as an "ERROR!" line and the call returns.

#include "classification/Calssification_Controll.h"

#include "classification/Classification_Process.h"
#include "classification/Modifier.h"
#include "classification/Point_Data.h"
#include "fileio/ClassCode.h"
#include "pipeline/Classification_GPU_Data.h"
#include "pipeline/MessageSink.h"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <type_traits>

extern "C" {
QUILLANT_EXPORT std::uint32_t NvOptimusEnablementCuda = 1;
}

void quillant_set_message_sink(std::function<void(int importance, const std::string& line)> sink)
{
    quillant::setMessageSink(std::move(sink));
}

namespace {

void reportFailure(const Classification_Process& process, const std::string& operation,
                   const std::string& reason)
{
    const std::string label = "ERROR! Calssification_Controll::" + operation + " -";
    if (process.point_data)
        process.point_data->print_message(label, reason, 0);
}

// Runs the call, turning every failure but exhausted memory into a message line.
template <typename Call>
void guarded(const Classification_Process& process, const char* operation, Call&& call)
{
    try {
        call();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        reportFailure(process, operation, e.what());
    } catch (...) {
        reportFailure(process, operation, "unknown error");
    }
}

} // namespace

// ---- Classification_Finish_Settings ----------------------------------------------------

Classification_Finish_Settings::Classification_Finish_Settings()
    : Fill_Holes_Building(false), Fill_Holes_Vegetation(false), Building_Search_Range(2.0),
      Vegetation_Search_Range(2.0)
{
}

Classification_Finish_Settings::Classification_Finish_Settings(bool fillHolesBuilding,
                                                               bool fillHolesVegetation,
                                                               double buildingSearchRange,
                                                               double vegetationSearchRange)
    : Fill_Holes_Building(fillHolesBuilding), Fill_Holes_Vegetation(fillHolesVegetation),
      Building_Search_Range(buildingSearchRange), Vegetation_Search_Range(vegetationSearchRange)
{
}

Classification_Finish_Settings&
Classification_Finish_Settings::operator=(const Classification_Finish_Settings& other)
{
    Fill_Holes_Building = other.Fill_Holes_Building;
    Fill_Holes_Vegetation = other.Fill_Holes_Vegetation;
    Building_Search_Range = other.Building_Search_Range;
    Vegetation_Search_Range = other.Vegetation_Search_Range;
    return *this;
}

Classification_Finish_Settings::~Classification_Finish_Settings() = default;

// ---- Calssification_Controll -----------------------------------------------------------

Calssification_Controll::Calssification_Controll()
    : process(std::make_shared<Classification_Process>())
{
    modifier = std::make_shared<Modifier>(process.get());
    create_default_sequence();
}

Calssification_Controll::Calssification_Controll(const Calssification_Controll& other) = default;

Calssification_Controll& Calssification_Controll::operator=(const Calssification_Controll& other)
    = default;

Calssification_Controll::~Calssification_Controll()
{
    // The Modifier points into the process: it goes first.
    modifier.reset();
    process.reset();
}

void Calssification_Controll::create_default_sequence()
{
    guarded(*process, "create_default_sequence", [&] {
        process->build_initial_group();
        process->build_ground_group(NORMAL_MILD, HIGH);
        process->build_building_group(HIGH);
        process->build_vegetation_group(NORMAL, HIGH);
        process->build_finish_group(Classification_Finish_Settings());
        process->collect_groups();
        modifier->renew();
    });
}

void Calssification_Controll::create_sequence(Ground_Strat ground, Vegetation_Strat vegetation,
                                              Point_Density density,
                                              Classification_Finish_Settings finish)
{
    guarded(*process, "create_sequence", [&] {
        process->reset_tuning_values();
        process->build_initial_group();
        process->build_ground_group(ground, density);
        process->build_building_group(density);
        process->build_vegetation_group(vegetation, density);
        process->build_finish_group(finish);
        process->collect_groups();
        modifier->renew();
    });
}

void Calssification_Controll::save_macro(const std::string& path,
                                         const std::string& parameterText,
                                         Calculation_Mode mode)
{
    guarded(*process, "save_macro",
            [&] { process->write_macro_file(path, parameterText, mode); });
}

void Calssification_Controll::save_ini(const std::string& path)
{
    guarded(*process, "save_ini", [&] { process->write_ini_file(path); });
}

void Calssification_Controll::las_load(const std::string& path)
{
    // The LAS layer's exceptions (naming the file) are the caller's to handle.
    process->load_las(path);
}

void Calssification_Controll::las_save(const std::string& path)
{
    process->point_data->save_las(path);
}

// The caller's shorts hold the classes' 16 bits; inside they are the unsigned codes every
// layer carries (a signed view of the same objects is a lawful alias), so class 40000 is
// 40000 here and leaves as the short it came in as.
static_assert(std::is_same_v<std::make_unsigned_t<short>, ClassCode>, "a class code is the unsigned form of short");

void Calssification_Controll::loadBufferData(const float* coordinates, const short* classes,
                                             const bool* isLast, int count)
{
    guarded(*process, "loadBufferData", [&] {
        if (count < 0 || (count > 0 && (!coordinates || !classes || !isLast)))
            throw std::invalid_argument("no point arrays for " + std::to_string(count)
                                        + " points; nothing loaded");
        process->point_data->loadBufferData(coordinates, reinterpret_cast<const ClassCode*>(classes), isLast,
                                            count);
    });
}

void Calssification_Controll::saveClassesToBuffer(short* classes, int count)
{
    guarded(*process, "saveClassesToBuffer", [&] {
        if (count > 0 && !classes)
            throw std::invalid_argument("no class array; nothing saved");
        process->point_data->saveClassesToBuffer(reinterpret_cast<ClassCode*>(classes), count);
    });
}

void Calssification_Controll::run(Calculation_Mode mode)
{
    guarded(*process, "run", [&] { process->run(mode); });
}

void Calssification_Controll::set_progress_callback(std::function<void(const std::string&)> callback)
{
    process->progress = std::move(callback);
}

void Calssification_Controll::set_stop_check(std::function<bool()> stopRequested)
{
    process->stop_requested = std::move(stopRequested);
}

void Calssification_Controll::set_message_level(int level)
{
    process->point_data->context().set_message_level(level);
}

void Calssification_Controll::clear_memory()
{
    guarded(*process, "clear_memory", [&] { process->point_data->clear(); });
}

void Calssification_Controll::modify_grndgrw(double x)
{
    guarded(*process, "modify_grndgrw", [&] { modifier->modify_grndgrw(x); });
}

void Calssification_Controll::modify_bulinit(double x)
{
    guarded(*process, "modify_bulinit", [&] { modifier->modify_bulinit(x); });
}

void Calssification_Controll::modify_bulgrow(double x)
{
    guarded(*process, "modify_bulgrow", [&] { modifier->modify_bulgrow(x); });
}

void Calssification_Controll::modify_bughost(double x)
{
    guarded(*process, "modify_bughost", [&] { modifier->modify_bughost(x); });
}

void Calssification_Controll::modify_veghost(double x)
{
    guarded(*process, "modify_veghost", [&] { modifier->modify_veghost(x); });
}

void Calssification_Controll::modify_veggeom(double x)
{
    guarded(*process, "modify_veggeom", [&] { modifier->modify_veggeom(x); });
}

void Calssification_Controll::modify_vegeexp(double x)
{
    guarded(*process, "modify_vegeexp", [&] { modifier->modify_vegeexp(x); });
}


void Calssification_Controll::set_ultra_aggresive_building_expansion(int flag)
{
    guarded(*process, "set_ultra_aggresive_building_expansion",
            [&] { modifier->set_ultra_aggresive_building_expansion(flag); });
}

void Calssification_Controll::set_max_building_size(double size)
{
    guarded(*process, "set_max_building_size", [&] { modifier->set_max_building_size(size); });
}

void Calssification_Controll::set_min_building_size(double distance)
{
    guarded(*process, "set_min_building_size", [&] { modifier->set_min_building_size(distance); });
}

void Calssification_Controll::set_min_building_height(double height)
{
    guarded(*process, "set_min_building_height",
            [&] { modifier->set_min_building_height(height); });
}

void Calssification_Controll::set_low_vegetation_limit(double limit)
{
    guarded(*process, "set_low_vegetation_limit",
            [&] { modifier->set_low_vegetation_limit(limit); });
}

void Calssification_Controll::set_med_vegetation_limit(double limit)
{
    guarded(*process, "set_med_vegetation_limit",
            [&] { modifier->set_med_vegetation_limit(limit); });
}

void Calssification_Controll::set_class_id_ground(int) {}
void Calssification_Controll::set_class_id_low_points(int) {}
void Calssification_Controll::set_class_id_buildings(int) {}
void Calssification_Controll::set_class_id_unclassified(int) {}
void Calssification_Controll::set_class_id_vegetation_low(int) {}
void Calssification_Controll::set_class_id_vegetation_medium(int) {}
void Calssification_Controll::set_class_id_vegetation_high(int) {}
