/*
 * Builds a straight cross section from three points that are passed to the section manager again
 * on each accepted pointer move, so the user sees the section while defining it. The first click
 * clears what was there and fixes the destination view, the second fixes the end, and the third,
 * or a locked width, goes through finishSection, which commits and makes the tool ready for
 * another section. The shared settings decide which view's events count after the first click. The
 * mode also tells the destructor whether an uncommitted section is left to remove.
 */
#include "CrossSections/NewCrossSectionFunction.h"

#include "CrossSections/CrossSectionManager.h"
#include "CrossSections/ProfilerManager.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"

namespace {

const CrossSectionSettings& settings()
{
    return appstate.crossSectionSettings;
}

// The define mode of a definition ended by the width point.
constexpr int kEndedByWidthPoint = 2;

} // namespace

NewCrossSectionFunction::NewCrossSectionFunction(FunctionContext& context, const SectionToolParts& parts)
    : BaseFunction(context, CrossSectionFunctionId), parts(parts)
{
    context.getViewManager().setCursor(DefaultCursor);
    statusMessage(tr("Select start point"));
    context.getShell().statusFuncName(QStringLiteral("Line"));
}

// finishSection and breakPointBegin both set the mode back to DefineFirstPoint, so the removal
// here runs just when the tool is destroyed in the middle of a definition.
NewCrossSectionFunction::~NewCrossSectionFunction()
{
    if (mode != DefineFirstPoint)
        parts.sections.removeCrossSection(true);
}


// A length of exactly 0 sends zeros for all three values without asking the section manager; the
// first click uses this, before any section has been passed to edit.
void NewCrossSectionFunction::publish(double length)
{
    FunctionOutputValues values;
    values.insert(QStringLiteral("lenght"), length);
    values.insert(QStringLiteral("width"), length == 0.0 ? 0.0 : parts.sections.getLastWidth(destinationViewId));
    values.insert(QStringLiteral("angle"), length == 0.0 ? 0.0 : parts.sections.getLastAngle(destinationViewId));
    setOutput(values);
}

void NewCrossSectionFunction::editSection(const FunctionParams& params)
{
    parts.sections.edit(firstPoint, secondPoint, thirdPoint, parts.renderer.getView(params.viewportId));
    context.getDocument().crossSectionEdited();
}

// The width and angle are read for the output before the section is committed. The tool stays on
// the stack, and the next left click starts a new section.
void NewCrossSectionFunction::finishSection(const FunctionParams& params)
{
    parts.sections.edit(firstPoint, secondPoint, thirdPoint, parts.renderer.getView(params.viewportId),
                        kEndedByWidthPoint);
    context.getDocument().crossSectionEdited();
    publish((firstPoint - secondPoint).GetLength());
    parts.sections.commit(tr("ppp"));
    mode = DefineFirstPoint;
    statusMessage(tr("Select start point"));
}

bool NewCrossSectionFunction::dataPointBegin(const FunctionParams& params)
{
    switch (mode) {
    case DefineFirstPoint:
        if (parts.sections.hasAnyCrossSection() && parts.sections.getViewId() == params.viewportId)
            return false;
        parts.sections.removeCrossSection();
        parts.profile.removeProfile();
        // Equal points mean "no end yet": a second click without a pointer move between is
        // swallowed by the test in DefineSecondPoint.
        firstPoint = secondPoint = params.globalCoords;
        mode = DefineSecondPoint;
        parts.dock.setFromViewport(params.viewportId);
        // Kept in the tool so that publish asks about the same view until the next first click. It
        // is read after setFromViewport, which is given the source view.
        destinationViewId = settings().ToView_id;
        parts.dock.ControlsToData();
        publish(0.0);
        statusMessage(tr("Select end point"));
        return true;
    case DefineSecondPoint:
        if (params.viewportId != settings().FromView_id || secondPoint == firstPoint)
            return true;
        thirdPoint = params.globalCoords;
        editSection(params);
        // Must come before finishSection, which sets the mode back to DefineFirstPoint; set
        // afterwards, it would leave a committed section waiting for a width point.
        mode = DefineThirdPoint;
        if (settings().useWidth) {
            finishSection(params);
        } else {
            publish((firstPoint - secondPoint).GetLength());
            statusMessage(tr("Define width"));
        }
        return true;
    case DefineThirdPoint:
        if (params.viewportId != settings().FromView_id)
            return true;
        thirdPoint = params.globalCoords;
        finishSection(params);
        return true;
    }
    return false;
}

bool NewCrossSectionFunction::dynamicUpdate(const FunctionParams& params)
{
    switch (mode) {
    case DefineFirstPoint:
        return false;
    case DefineSecondPoint: {
        secondPoint = snapSecPoint45DegToAxes(firstPoint, params.globalCoords, params);
        if (params.viewportId != settings().FromView_id || secondPoint == firstPoint || !params.view)
            return true;
        // A preview two pixels beside the start, in the view's plane, until the width is picked.
        const CVector3d along = (secondPoint - firstPoint).GetNormalized();
        // Perpendicular to both the viewing axis and the section line. With the axis (0,0,1) and
        // the line along (1,0,0) it is (0,1,0); a pixel size of 0.05 then puts thirdPoint 0.1 from
        // the start.
        const CVector3d beside = params.view->getCamera().getZAxis().CrossProduct(along).GetNormalized();
        thirdPoint = firstPoint + beside * (2 * params.pixelSize);
        editSection(params);
        publish((firstPoint - secondPoint).GetLength());
        return true;
    }
    case DefineThirdPoint:
        if (params.viewportId == settings().FromView_id) {
            thirdPoint = params.globalCoords;
            editSection(params);
            publish((firstPoint - secondPoint).GetLength());
        }
        return true;
    }
    return false;
}

bool NewCrossSectionFunction::breakPointBegin(const FunctionParams&)
{
    if (mode != DefineFirstPoint) {
        const int destination = settings().ToView_id;
        parts.sections.removeCrossSectionByViewId(destination, true);
        parts.renderer.requestFullRender(destination, false);
        // Reset before the tool is popped, so that the destructor does not remove the section a
        // second time.
        mode = DefineFirstPoint;
    }
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}
