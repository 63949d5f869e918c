// Uses libquillant exactly as the viewer's classification worker does: only the public
// header (compiled against the installed header alone, so that it needs nothing else of the
// project), its own new and delete of the controller, plain arrays in and out. It runs two
// jobs on a small synthetic scene (flat ground, a box with a flat roof, a few bushes) and
// calls every other exported operation once. Exit code 0 when every check holds.

#include "classification/Calssification_Controll.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

namespace {

int g_failures = 0;

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++g_failures;
    }
}

struct Scene {
    std::vector<float> xyz;
    std::vector<short> classes;   // the 16 bits of each class code
    bool* last = nullptr;   // the viewer hands over a plain bool array
    int count = 0;
};

Scene makeScene()
{
    Scene s;
    auto add = [&](float x, float y, float z) {
        s.xyz.insert(s.xyz.end(), {x, y, z});
        s.classes.push_back(1);
    };
    for (int i = 0; i < 60; ++i)
        for (int j = 0; j < 60; ++j)
            add(500000.0f + i * 0.5f, 5400000.0f + j * 0.5f, 200.0f + 0.01f * i);
    for (int i = 0; i < 16; ++i)   // a flat roof 6 m above the ground
        for (int j = 0; j < 16; ++j)
            add(500010.0f + i * 0.5f, 5400010.0f + j * 0.5f, 206.2f);
    for (int k = 0; k < 40; ++k)   // a bush
        add(500022.0f + (k % 5) * 0.3f, 5400022.0f + (k / 5) * 0.3f, 200.5f + (k % 7) * 0.2f);
    s.count = static_cast<int>(s.classes.size());
    s.last = new bool[s.count];
    for (int i = 0; i < s.count; ++i)
        s.last[i] = (i % 3) != 1;
    return s;
}

// One job, in the worker's order.
void runJob(Calssification_Controll* c, Scene& s, Calculation_Mode mode, double slider)
{
    c->clear_memory();
    c->set_ultra_aggresive_building_expansion(0);
    c->modify_grndgrw(slider);
    c->modify_bulinit(slider);
    c->modify_bulgrow(slider);
    c->modify_bughost(0);
    c->modify_veghost(0);
    c->modify_veggeom(slider);
    c->modify_vegeexp(slider);
    c->set_max_building_size(60);
    c->set_min_building_size(1);
    c->set_min_building_height(2);
    c->set_low_vegetation_limit(0.4);
    c->set_med_vegetation_limit(2);
    c->loadBufferData(s.xyz.data(), s.classes.data(), s.last, s.count);
    c->run(mode);
    c->saveClassesToBuffer(s.classes.data(), s.count);
}

bool fileStartsWith(const std::string& path, const std::string& start)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(start.size(), '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    return in && text == start;
}

std::string macroPathThatIsNoLas(const std::string& dir)
{
    const std::string path = dir + "/quillant_caller_not_las.las";
    std::ofstream(path) << "Init_Parameters this is no LAS file\n";
    return path;
}

} // namespace

int main(int argc, char** argv)
{
    const char* lasInput = argc > 1 ? argv[1] : nullptr;   // a small LAS file, optional
    Scene scene = makeScene();
    auto* controller = new Calssification_Controll();
    controller->set_message_level(0);

    runJob(controller, scene, ALL_CLASSES, 0.0);
    bool allKnown = true;
    for (short c : scene.classes)
        allKnown = allKnown && c >= 0 && c <= 255;
    check(allKnown, "classes after a full run are LAS class codes");

    // A mode that runs nothing hands back the classes it was given, a class above 32767 too.
    scene.classes[0] = static_cast<short>(40000);
    std::vector<short> before = scene.classes;
    runJob(controller, scene, INVALID, 0.5);
    check(scene.classes == before && static_cast<unsigned short>(scene.classes[0]) == 40000,
          "INVALID leaves the classes as loaded");

    // A count that does not match leaves the array alone.
    std::vector<short> wrong(scene.classes.size() + 1, 77);
    controller->saveClassesToBuffer(wrong.data(), static_cast<int>(wrong.size()));
    check(wrong == std::vector<short>(wrong.size(), 77), "wrong count writes nothing");

    // The other exported operations.
    Calssification_Controll copy(*controller);
    copy = *controller;
    copy.create_sequence(INTENSIVE_AGGRESSIVE, LARGE_RADIUS, MEDIUM,
                         Classification_Finish_Settings(true, true, 2.0, 3.0));
    copy.create_default_sequence();
    copy.set_class_id_ground(2);
    copy.set_class_id_low_points(7);
    copy.set_class_id_buildings(6);
    copy.set_class_id_unclassified(1);
    copy.set_class_id_vegetation_low(3);
    copy.set_class_id_vegetation_medium(4);
    copy.set_class_id_vegetation_high(5);
    const std::string dir = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::string macro = dir + "/quillant_caller_macro.txt";
    const std::string ini = dir + "/quillant_caller.ini";
    copy.save_ini(ini);
    copy.save_macro(macro, ini, GROUND);
    check(fileStartsWith(macro, "Init_Parameters " + ini + "\nRGD2D 3\n"), "macro file written");
    check(fileStartsWith(ini, "[NVC]\ninner=100\n"), "INI file written");
    std::remove(macro.c_str());
    std::remove(ini.c_str());

    controller->las_load(dir + "/quillant-caller-no-such-file.las");   // reported, not thrown
    controller->run(GROUND);                                            // says there is no data

    // A LAS file classified directly (the viewer does not, other callers do).
    if (lasInput && std::ifstream(lasInput)) {
        const std::string out = dir + "/quillant_caller_out.las";
        try {
            controller->las_load(lasInput);
            controller->run(ALL_CLASSES);
            controller->las_save(out);
            check(fileStartsWith(out, "LASF"), "LAS file written");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "LAS error: %s\n", e.what());
            check(false, "las_load and las_save of a real file");
        }
        std::remove(out.c_str());
        const std::string notLas = macroPathThatIsNoLas(dir);
        bool threw = false;
        try {
            controller->las_load(notLas);
        } catch (const std::exception&) {
            threw = true;   // the LAS layer's exceptions reach the caller
        }
        check(threw, "a file that is no LAS file throws");
        std::remove(notLas.c_str());
    }

    delete controller;
    delete[] scene.last;
    if (g_failures == 0)
        std::printf("quillant caller: all checks passed\n");
    return g_failures == 0 ? 0 : 1;
}
