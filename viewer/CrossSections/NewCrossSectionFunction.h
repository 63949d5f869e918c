#pragma once
// Defines a straight cross section with three clicks in one view: the start, the end (the
// section follows the pointer; with Shift it turns to the nearest 45 degrees) and a width
// point, or with two when the dock locks the width. The destination view is the dock's. The
// first click clears every section and the profile; a first click in the view that shows the
// section does nothing. A right click drops an unfinished section and removes the tool.
// Publishes "lenght", "width" and "angle" to the dock. GUI thread only.
#include "CrossSections/SectionToolParts.h"
#include "FunctionStack/BaseFunction.h"

class NewCrossSectionFunction : public BaseFunction {
    Q_OBJECT
public:
    enum Mode { DefineFirstPoint, DefineSecondPoint, DefineThirdPoint };

    NewCrossSectionFunction(FunctionContext& context, const SectionToolParts& parts);
    // Drops a section left unfinished.
    ~NewCrossSectionFunction() override;

    QString getName() const override { return tr("Create cross section"); }
    QString getStatus() const override { return tr("Choose start point"); }
    bool dataPointBegin(const FunctionParams& params) override;
    bool dynamicUpdate(const FunctionParams& params) override;
    bool breakPointBegin(const FunctionParams& params) override;

    Mode getMode() const { return mode; }

private:
    void editSection(const FunctionParams& params);
    void finishSection(const FunctionParams& params);
    void publish(double length);

    SectionToolParts parts;
    CVector3d firstPoint, secondPoint, thirdPoint;
    int destinationViewId = 0;
    Mode mode = DefineFirstPoint;
};
