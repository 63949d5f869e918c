// Classifies a survey through the exported interface as the viewer's worker does, for the tests
// that run it under an address-space limit. The survey is
//   file <path>   the points of a LAS file (relative to the first point, floored to thousands),
//   spread        1000 generated points scattered over 3.4 x 4.6 km and 180 m of height,
//   outlier       six points, five within a metre and one 12 km away.
// Prints "classified N points" and exits 0 when every point's class came back, 1 when not,
// 2 for wrong arguments.

#include "classification/Calssification_Controll.h"
#include "las/LasReader.h"

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace {

struct Survey {
    std::vector<float> xyz;
    std::vector<short> classes;
    std::vector<std::uint8_t> last;
    void add(double x, double y, double z, bool isLast = true)
    {
        xyz.insert(xyz.end(), {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
        classes.push_back(1);
        last.push_back(isLast ? 1 : 0);
    }
    int count() const { return static_cast<int>(classes.size()); }
};

Survey readFile(const std::string& path)
{
    LasReader reader(path);
    Survey s;
    double origin[3] = {0.0, 0.0, 0.0};
    LasPoint p;
    for (bool first = true; reader.readNextPoint(p); first = false) {
        if (first) {
            origin[0] = std::floor(p.x / 1000.0) * 1000.0;
            origin[1] = std::floor(p.y / 1000.0) * 1000.0;
            origin[2] = std::floor(p.z / 1000.0) * 1000.0;
        }
        s.add(p.x - origin[0], p.y - origin[1], p.z - origin[2], p.isLastReturn());
    }
    return s;
}

// A fixed pseudo-random scatter (the same on every machine).
Survey spread()
{
    Survey s;
    std::uint32_t state = 12345;
    auto next = [&] {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / 16777216.0;
    };
    for (int i = 0; i < 1000; ++i)
        s.add(3400.0 * next(), 4600.0 * next(), 400.0 + 180.0 * next(), next() < 0.9);
    return s;
}

Survey outlier()
{
    Survey s;
    s.add(100.0, 200.0, 50.0);
    s.add(100.5, 200.2, 50.1);
    s.add(100.2, 200.7, 50.0);
    s.add(100.9, 200.9, 50.3);
    s.add(100.4, 200.4, 49.8);
    s.add(12100.0, 9200.0, 480.0);
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    Survey s;
    try {
        if (what == "file" && argc == 3)
            s = readFile(argv[2]);
        else if (what == "spread" && argc == 2)
            s = spread();
        else if (what == "outlier" && argc == 2)
            s = outlier();
        else {
            std::fprintf(stderr, "usage: quillant_bounded_run file <path> | spread | outlier\n");
            return 2;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quillant_bounded_run: %s\n", e.what());
        return 2;
    }

    auto* controller = new Calssification_Controll();
    controller->set_message_level(0);
    controller->clear_memory();
    controller->loadBufferData(s.xyz.data(), s.classes.data(), reinterpret_cast<const bool*>(s.last.data()),
                               s.count());
    controller->run(ALL_CLASSES);
    std::vector<short> result(s.classes.size(), -1);   // no class of the survey (65535): shows whether they came back
    controller->saveClassesToBuffer(result.data(), s.count());
    delete controller;
    for (short c : result) {
        if (c == -1) {
            std::printf("classes did not come back\n");
            return 1;
        }
    }
    std::printf("classified %d points\n", s.count());
    return 0;
}
