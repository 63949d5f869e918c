#pragma once
// Places a profile (a broken cross section): clicks add the polyline's vertices in one view,
// the last following the pointer (with Shift in 45-degree steps); a right click ends the
// polyline and, unless the dock locks the width, the pointer then sets the width until the
// closing click. A right click right after the start, or while setting the width, abandons
// the profile. The first click clears every cross section; a first click in the view that
// shows a section does nothing. GUI thread only.
#include "CrossSections/SectionToolParts.h"
#include "FunctionStack/BaseFunction.h"

#include <optional>

class EditProfileFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint, DefineSecondPoint, DefineNextPoint, DefineWidth };

    EditProfileFunction(FunctionContext& context, const SectionToolParts& parts);

    QString getName() const override { return tr("Place profile"); }
    QString getStatus() const override { return tr("Choose points"); }
    bool activate() override { return false; }
    bool snap(const FunctionParams& params) override;
    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;

    Mode getMode() const { return mode; }

private:
    SectionToolParts parts;
    std::optional<CVector3d> insertionPoint;
    CVector3d lastPoint;
    Mode mode = DefineFirstPoint;
};
