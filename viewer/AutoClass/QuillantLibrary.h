#pragma once
// The classification library itself (libquillant) behind the seam: one Calssification_Controll,
// made with the library's default sequence. Used by one thread at a time.
#include "AutoClass/IClassificationLibrary.h"
#include "fileio/ClassCode.h"

class QuillantLibrary : public IClassificationLibrary {
public:
    static std::unique_ptr<IClassificationLibrary> make() { return std::make_unique<QuillantLibrary>(); }

    void set_message_level(int level) override { cc.set_message_level(level); }
    void clear_memory() override { cc.clear_memory(); }
    void set_ultra_aggresive_building_expansion(int flag) override { cc.set_ultra_aggresive_building_expansion(flag); }
    void modify_grndgrw(double x) override { cc.modify_grndgrw(x); }
    void modify_bulinit(double x) override { cc.modify_bulinit(x); }
    void modify_bulgrow(double x) override { cc.modify_bulgrow(x); }
    void modify_bughost(double x) override { cc.modify_bughost(x); }
    void modify_veghost(double x) override { cc.modify_veghost(x); }
    void modify_veggeom(double x) override { cc.modify_veggeom(x); }
    void modify_vegeexp(double x) override { cc.modify_vegeexp(x); }
    void set_max_building_size(double size) override { cc.set_max_building_size(size); }
    void set_min_building_size(double distance) override { cc.set_min_building_size(distance); }
    void set_min_building_height(double height) override { cc.set_min_building_height(height); }
    void set_low_vegetation_limit(double limit) override { cc.set_low_vegetation_limit(limit); }
    void set_med_vegetation_limit(double limit) override { cc.set_med_vegetation_limit(limit); }
    // The library takes the classes as shorts holding their 16 bits (it reads them back as
    // unsigned codes), and a signed view of unsigned shorts is a lawful alias: the viewer's
    // arrays cross as they are.
    void loadBufferData(const float* coords, const ClassCode* classes, const bool* isLast, int count) override
    {
        cc.loadBufferData(coords, reinterpret_cast<const short*>(classes), isLast, count);
    }
    void run(Calculation_Mode mode) override { cc.run(mode); }
    void saveClassesToBuffer(ClassCode* classes, int count) override
    {
        cc.saveClassesToBuffer(reinterpret_cast<short*>(classes), count);
    }
    void set_progress_callback(std::function<void(const std::string&)> callback) override
    {
        cc.set_progress_callback(std::move(callback));
    }
    void set_stop_check(std::function<bool()> check) override { cc.set_stop_check(std::move(check)); }

private:
    Calssification_Controll cc;
};
