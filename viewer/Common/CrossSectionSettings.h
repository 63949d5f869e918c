#pragma once
// The settings of the cross-section tools, held once by the application state and kept in
// the project file under the group "CrossSectionSettings". GUI thread only.
#include "Common/BaseClass.h"
#include "Common/ProjectEntity.h"

class CrossSectionSettings : public ProjectEntity {
public:
    CrossSectionSettings() = default;
    CrossSectionSettings(const CrossSectionSettings&) = default;
    CrossSectionSettings& operator=(const CrossSectionSettings&) = default;

    // Keys are the field names. A key missing on reading gives 0 or false, not the
    // constructor's default: a project without the group reads as all zeros.
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    int FromView_id = 0;                                  // view in which the line is drawn
    int ToView_id = 0;                                    // view that shows the section
    CrossSectionSelectionMode selectionMode = csmStartEnd;
    bool useLength = false;
    double length = 10.0;                                 // locked length
    bool useWidth = false;
    double width = 10.0;                                  // locked width
    bool useAngle = false;
    double angle = 0.0;                                   // locked direction, degrees
    double fbStep = 5.0;                                  // forward/backward move
    double lrStep = 5.0;                                  // left/right move
    bool useFastRatio = false;
    double fastRatio = 5.0;                               // fast moves multiply, slow ones divide
    bool isBrokenSectionOn = false;                       // profile mode
    bool isCrossSectionDefined = false;
};
