/*
 * Maps each tool bar action to one start on the context's function stack, which gets the tool's
 * class as template argument and any further constructor arguments in the call. Tools that work on
 * point data ask prepare first and start only when it returns true; the line, marker deletion,
 * sheet and text tools start unconditionally. Nothing is remembered between calls, so the slots
 * can be called in any order.
 */
#include "PageTools/PageToolStarts.h"

#include "FunctionStack/FunctionStack.h"
#include "PageTools/AltitudePointFunction.h"
#include "PageTools/AngleTools.h"
#include "PageTools/DeletePageMarkersFunction.h"
#include "PageTools/MeasureDistanceOnPageFunction.h"
#include "PageTools/MoveSheetFunction.h"
#include "PageTools/NewLineFunction.h"
#include "PageTools/PageTextTools.h"

#include <QCoreApplication>

namespace {

// QT_TRANSLATE_NOOP only marks the literal for extraction and leaves it untranslated. The lookup
// happens in prepare at each call, so the message follows the language installed by then, not the
// one at static initialisation.
const char* const kLengthNeedsData =
    QT_TRANSLATE_NOOP("PageToolStarts", "Measure distance on page function requires at least one point cloud file attached.");
const char* const kAngleNeedsData =
    QT_TRANSLATE_NOOP("PageToolStarts", "Measure angle function requires at least one point cloud file attached.");

} // namespace

// The context name used for the lookup must equal the one in the QT_TRANSLATE_NOOP marks; with a
// different name no entry is found and the user sees the source text.
bool PageToolStarts::prepare(const char* missingDataMessage)
{
    return context.getFunctionStack().requirePointData(QCoreApplication::translate("PageToolStarts", missingDataMessage));
}

void PageToolStarts::startAltitudePointFunction()
{
    if (prepare(QT_TRANSLATE_NOOP("PageToolStarts",
                                  "Place altitude point function requires at least one point cloud file attached.")))
        context.getFunctionStack().start<AltitudePointFunction>();
}

void PageToolStarts::startVerticalMeasureDistanceOnPageFunction()
{
    // The three distance slots share this message and differ only in the measuring mode handed to
    // the tool.
    if (prepare(kLengthNeedsData))
        context.getFunctionStack().start<MeasureDistanceOnPageFunction>(MeasureDistanceOnPageFunction::VerticalMeasure);
}

void PageToolStarts::startHorizontalMeasureDistanceOnPageFunction()
{
    if (prepare(kLengthNeedsData))
        context.getFunctionStack().start<MeasureDistanceOnPageFunction>(MeasureDistanceOnPageFunction::HorizontalMeasure);
}

void PageToolStarts::startDirectMeasureDistanceOnPageFunction()
{
    if (prepare(kLengthNeedsData))
        context.getFunctionStack().start<MeasureDistanceOnPageFunction>(MeasureDistanceOnPageFunction::DirectMeasure);
}

void PageToolStarts::startNewLineFunction()
{
    // No prepare here: a line can be drawn with no point cloud loaded.
    context.getFunctionStack().start<NewLineFunction>(NewLineFunction::SolidLineType);
}

void PageToolStarts::startNewDottedLineFunction()
{
    context.getFunctionStack().start<NewLineFunction>(NewLineFunction::DottedLineType);
}

void PageToolStarts::startDeletePageMarkersFunction()
{
    context.getFunctionStack().start<DeletePageMarkersFunction>();
}

void PageToolStarts::startMoveSheetFunction()
{
    context.getFunctionStack().start<MoveSheetFunction>();
}

void PageToolStarts::startMeasureAngleBetweenVectorsWithCenterFunction()
{
    if (prepare(kAngleNeedsData))
        context.getFunctionStack().start<MeasureAngleBetweenVectorsWithCenter>();
}

void PageToolStarts::startMeasureAngleBetweenLineAndVectical()
{
    if (prepare(kAngleNeedsData))
        context.getFunctionStack().start<MeasureAngleBetweenLineAndVertical>();
}

void PageToolStarts::startMeasureAngleBetweenLineAndHorizontal()
{
    // Worded differently from kAngleNeedsData, so it is a translation entry of its own.
    if (prepare(QT_TRANSLATE_NOOP("PageToolStarts",
                                  "Measure angle marker function requires at least one point cloud file attached.")))
        context.getFunctionStack().start<MeasureAngleBetweenLineAndHorizontal>();
}

void PageToolStarts::startMeasureAngleBetweentTwoVectors()
{
    if (prepare(kAngleNeedsData))
        context.getFunctionStack().start<MeasureAngleBetweentTwoVectors>();
}

// The tool stores the editor as a reference, so the editor must outlive it.
void PageToolStarts::startEditDocText() { context.getFunctionStack().start<editDocTextFunction>(editor); }

void PageToolStarts::startMoveDocText() { context.getFunctionStack().start<moveDocTextFunction>(); }

void PageToolStarts::startNewText() { context.getFunctionStack().start<NewTextFunction>(editor); }
