/*
 * Runs the placing of a profile as a state machine: pointer moves reshape the part still open,
 * left clicks fix it and step the mode on, and right clicks close the polyline or drop the
 * profile. The geometry is kept behind parts.profile; the tool itself holds the mode, the latest
 * pointer position and the last clicked position. A click counts once snap or dynamicUpdate has
 * delivered a position. Finishing and abandoning both pop the tool off the function stack, so no
 * member may be touched after that.
 */
#include "CrossSections/EditProfileFunction.h"

#include "Common/ScopedInfo.h"
#include "CrossSections/CrossSectionManager.h"
#include "CrossSections/ProfilerManager.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IFunctionShell.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"

EditProfileFunction::EditProfileFunction(FunctionContext& context, const SectionToolParts& parts)
    : BaseFunction(context, EditProfileFunctionId), parts(parts)
{
    statusMessage(tr("Select start point"));
    context.getShell().statusFuncName(QStringLiteral("Poly"));
}

bool EditProfileFunction::snap(const FunctionParams& params)
{
    insertionPoint = params.stableGlobalCoords;
    return true;
}

bool EditProfileFunction::dynamicUpdate(const FunctionParams& params)
{
    ScopedInfo trace("EditProfileFunction::dynamicUpdate", 1);
    insertionPoint = params.stableGlobalCoords;
    switch (mode) {
    case DefineSecondPoint:
    case DefineNextPoint:
        // The 45-degree steps are measured from lastPoint, the position of the latest click, not
        // from the moving vertex.
        parts.profile.editLastPoint(snapSecPoint45DegToAxes(lastPoint, *insertionPoint, params));
        break;
    case DefineWidth:
        if (const ViewPtr view = parts.renderer.getView(params.viewportId)) {
            // This has to come before the output below, which reads the new width back from the
            // shared settings.
            parts.profile.editWidth(*insertionPoint, *view);
            FunctionOutputValues width;
            width.insert(QStringLiteral("width"), appstate.crossSectionSettings.width);
            parts.dock.crossSectionOutput(width);
        }
        break;
    case DefineFirstPoint:
        break;
    }
    context.getDocument().crossSectionEdited();
    return true;
}

bool EditProfileFunction::dataPointBegin(const FunctionParams& params)
{
    ScopedInfo trace("EditProfileFunction::dataPointBegin", 3);
    if (!insertionPoint)
        return false;
    switch (mode) {
    case DefineFirstPoint: {
        // The mode stays as it is, so the user can still start the profile in another view.
        if (parts.sections.hasAnyCrossSection() && parts.sections.getViewId() == params.viewportId)
            return false;
        const ViewPtr view = parts.renderer.getView(params.viewportId);
        if (!view)
            return false;
        parts.sections.removeCrossSection();
        // The polyline now holds the start twice; the second copy is the one dynamicUpdate moves.
        parts.profile.setVector(view->camera->getZAxis(), *insertionPoint, *view);
        mode = DefineSecondPoint;
        statusMessage(tr("Select next point"));
        lastPoint = *insertionPoint;
        return true;
    }
    case DefineSecondPoint:
        mode = DefineNextPoint;
        statusMessage(tr("Select next point, RMB start setting width"));
        // The second vertex is added like the later ones; just the mode and the prompt differ.
        [[fallthrough]];
    case DefineNextPoint:
        // Appends a new moving vertex and leaves the previous one where it was: {A, B} clicked at
        // B becomes {A, B, B}.
        parts.profile.addPoint(*insertionPoint);
        lastPoint = *insertionPoint;
        return false;
    case DefineWidth:
        parts.profile.finish();
        context.getFunctionStack().popFunction(); // this tool is gone now
        return true;
    }
    return false;
}

bool EditProfileFunction::breakPointBegin(const FunctionParams&)
{
    switch (mode) {
    case DefineFirstPoint:
        return false;
    case DefineSecondPoint:
    case DefineWidth:
        parts.profile.removeProfile();
        context.getFunctionStack().popFunction();
        return true;
    case DefineNextPoint:
        // The moving vertex was never clicked, so it goes first: {A, B, P} becomes {A, B}, and
        // editWidth then measures from A-B.
        parts.profile.removeLastPoint();
        if (parts.dock.isWidthSet()) {
            parts.profile.finish();
            context.getFunctionStack().popFunction();
        } else {
            mode = DefineWidth;
            statusMessage(tr("Set width"));
        }
        return true;
    }
    return false;
}
