#pragma once
// How a view's triangulated model is coloured: by a display mode, or by one still colour.
// Written with the view's display options in the group "ModelColorSource". Plain value.
#include "Common/BaseClass.h"
#include "Common/ProjectEntity.h"

class ModelColorSource : public ProjectEntity {
public:
    ModelColorSource() = default;
    ModelColorSource(const ModelColorSource&) = default;
    ModelColorSource& operator=(const ModelColorSource&) = default;

    void writeToSettings(QSettings& qs) override;
    // Missing keys: dmRGB, still colour on, colour (0, 0, 0, 0); a colour value that is no
    // byte (0 to 255) reads as 0; a mode that is no number reads as dmRGB, noted as refused on
    // the settings (SettingsIO) for its file's reader to say.
    void readFromSettings(QSettings& qs) override;

    bool operator==(const ModelColorSource& o) const
    {
        return displayMode == o.displayMode && hasStillColor == o.hasStillColor && stillColor == o.stillColor;
    }
    // Whether a model built with one must be built again for the other.
    bool operator!=(const ModelColorSource& o) const { return !(*this == o); }

    DisplayMode displayMode = dmRGB;
    bool hasStillColor = true;
    SRGBA stillColor{177, 177, 177, 255};
};
