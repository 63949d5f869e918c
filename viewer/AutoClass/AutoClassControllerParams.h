#pragma once
// The parameters of one automatic classification: a plain value made by the automatic
// classification panel and copied to the worker. The defaults are the library's own.
#include "classification/Calssification_Controll.h"

#include <QMetaType>

struct AutoClassControllerParams {
    Calculation_Mode calcMode = ALL_CLASSES;
    double grndgrw = 0.0;  // -1..1
    double bulinit = 0.0;  // -1..1
    double bulgrow = 0.0;  // -1..1
    double bughost = 0.0;  // 0..1
    double veghost = 0.0;  // 0..1
    double veggeom = 0.0;  // -1..1; also the vegetation expansion tuning
    int ultra_aggresive_building_expansion = 0;
    double max_building_size = 60.0;   // metres
    double min_building_size = 1.0;    // metres
    double min_building_height = 2.0;  // metres
    double low_vegetation_limit = 0.4; // metres
    double med_vegetation_limit = 2.0; // metres
};
Q_DECLARE_METATYPE(AutoClassControllerParams)
