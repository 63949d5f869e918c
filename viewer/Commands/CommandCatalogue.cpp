/*
 * Builds the list of command objects that a hot key picks from by position. The list is written
 * out by hand as one braced initialiser, so the place of an entry in the source is its index in
 * the returned vector. Each call makes a new object for each entry and keeps no reference to it
 * here, so parameter values stored in a command of one list do not show in a second list. The size
 * constant in the header is a separate number: the last index, 81, matches its 82, and a new entry
 * needs both changed.
 */
#include "Commands/CommandCatalogue.h"

#include "Commands/CmdSetClassification.h"
#include "Commands/CmdCrossSectionMove.h"
#include "Commands/CmdClippingBox.h"
#include "Commands/CmdCrossSection.h"
#include "Commands/CmdClassificationSettings.h"
#include "Commands/CmdOverlineClass.h"
#include "Commands/CmdUnderlineClass.h"
#include "Commands/CmdRectClass.h"
#include "Commands/CmdShapeClass.h"
#include "Commands/CmdUndoOperation.h"
#include "Commands/CmdRedoOperation.h"
#include "Commands/CmdNewProject.h"
#include "Commands/CmdOpenProject.h"
#include "Commands/CmdSaveProject.h"
#include "Commands/CmdSaveProjectAs.h"
#include "Commands/CmdExportProject.h"
#include "Commands/CmdOpenPointCloud.h"
#include "Commands/CmdOpenRaster.h"
#include "Commands/CmdOpenWms.h"
#include "Commands/CmdSelectCoordinateSystem.h"
#include "Commands/CmdDistance.h"
#include "Commands/CmdArea2D.h"
#include "Commands/CmdBrokenCrossSection.h"
#include "Commands/CmdExit.h"
#include "Commands/CmdIndex.h"
#include "Commands/CmdSplitViewHorizontal.h"
#include "Commands/CmdSplitViewVertical.h"
#include "Commands/CmdCamera.h"
#include "Commands/CmdCreateDensityMap.h"
#include "Commands/CmdClearCache.h"
#include "Commands/CmdSettings.h"
#include "Commands/CmdProjectManager.h"
#include "Commands/CmdDisplayOptions.h"
#include "Commands/CmdPropertyInspector.h"
#include "Commands/CmdPlaceLineMarker.h"
#include "Commands/CmdPlacePointMarker.h"
#include "Commands/CmdPlaceRelativeZMarker.h"
#include "Commands/CmdPlaceShapeMarker.h"
#include "Commands/CmdRenameMarker.h"
#include "Commands/CmdDeleteMarker.h"
#include "Commands/CmdDeleteAllMarkers.h"
#include "Commands/CmdSortMarkers.h"
#include "Commands/CmdLoadMarkers.h"
#include "Commands/CmdSaveMarkers.h"
#include "Commands/CmdDefineDownloadRange.h"
#include "Commands/CmdCenterViewOnCoords.h"
#include "Commands/CmdSnapControl.h"
#include "Commands/CmdDocPlaceAltitudePoint.h"
#include "Commands/CmdDocLengthVer.h"
#include "Commands/CmdDocLengthHor.h"
#include "Commands/CmdDocLengthDir.h"
#include "Commands/CmdDocSolidLine.h"
#include "Commands/CmdDocDottedLine.h"
#include "Commands/CmdDocMeasureAngle3Pts.h"
#include "Commands/CmdDocMeasureAngleToVerticalPlane.h"
#include "Commands/CmdDocMeasureAngleToHorizontalPlane.h"
#include "Commands/CmdDocMeasureAngleBetweenTwoVectors.h"
#include "Commands/CmdDocPlaceText.h"
#include "Commands/CmdDocEditText.h"
#include "Commands/CmdDocMoveText.h"
#include "Commands/CmdDocDeleteItem.h"
#include "Commands/CmdDocClearItems.h"
#include "Commands/CmdDocMoveSheet.h"
#include "Commands/CmdDocResetSheet.h"
#include "Commands/CmdDocSaveDocumentImage.h"
#include "Commands/CmdClassOff.h"
#include "Commands/CmdClassOn.h"
#include "Commands/CmdClassToggle.h"
#include "Commands/CmdMoveView.h"
#include "Commands/CmdPlaceCircleMarker.h"
#include "Commands/CmdRebuildModel.h"
#include "Commands/CmdRoadClass.h"
#include "Commands/CmdCrossSectionManager.h"
#include "Commands/CmdDisplayModeDock.h"
#include "Commands/CmdHotKeysDialog.h"
#include "Commands/CmdRectInfo.h"
#include "Commands/CmdShapeInfo.h"
#include "Commands/CmdToggleDocks.h"
#include "Commands/CmdSaveAllPointClouds.h"
#include "Commands/CmdAutoSplitView.h"
#include "Commands/CmdShowDataOnTrajectory.h"
#include "Commands/CmdSendViewCoords.h"

// An entry's index comes only from its place in the braces; the trailing numbers are plain
// comments that the compiler does not check. Position 20 gives CmdDistance, for example. Put a new
// entry anywhere before it and a layout file that stores 20 would run CmdSelectCoordinateSystem,
// now at 19, instead; taking an entry out shifts the later ones the other way. Each derived
// pointer converts to CommandPtr as the vector is filled, and the caller shares ownership from
// then on. All the objects are constructed during the call, including those that no hot key uses.
std::vector<CommandPtr> makeCommandCatalogue()
{
    // Layout files store these positions: a new command goes at the end, and none moves.
    return {
        std::make_shared<CmdSetClassification>(),  // 0
        std::make_shared<CmdCrossSectionMove>(),  // 1
        std::make_shared<CmdClippingBox>(),  // 2
        std::make_shared<CmdCrossSection>(),  // 3
        std::make_shared<CmdClassificationSettings>(),  // 4
        std::make_shared<CmdOverlineClass>(),  // 5
        std::make_shared<CmdUnderlineClass>(),  // 6
        std::make_shared<CmdRectClass>(),  // 7
        std::make_shared<CmdShapeClass>(),  // 8
        std::make_shared<CmdUndoOperation>(),  // 9
        std::make_shared<CmdRedoOperation>(),  // 10
        std::make_shared<CmdNewProject>(),  // 11
        std::make_shared<CmdOpenProject>(),  // 12
        std::make_shared<CmdSaveProject>(),  // 13
        std::make_shared<CmdSaveProjectAs>(),  // 14
        std::make_shared<CmdExportProject>(),  // 15
        std::make_shared<CmdOpenPointCloud>(),  // 16
        std::make_shared<CmdOpenRaster>(),  // 17
        std::make_shared<CmdOpenWms>(),  // 18
        std::make_shared<CmdSelectCoordinateSystem>(),  // 19
        std::make_shared<CmdDistance>(),  // 20
        std::make_shared<CmdArea2D>(),  // 21
        std::make_shared<CmdBrokenCrossSection>(),  // 22
        std::make_shared<CmdExit>(),  // 23
        std::make_shared<CmdIndex>(),  // 24
        std::make_shared<CmdSplitViewHorizontal>(),  // 25
        std::make_shared<CmdSplitViewVertical>(),  // 26
        std::make_shared<CmdCamera>(),  // 27
        std::make_shared<CmdCreateDensityMap>(),  // 28
        std::make_shared<CmdClearCache>(),  // 29
        std::make_shared<CmdSettings>(),  // 30
        std::make_shared<CmdProjectManager>(),  // 31
        std::make_shared<CmdDisplayOptions>(),  // 32
        std::make_shared<CmdPropertyInspector>(),  // 33
        std::make_shared<CmdPlaceLineMarker>(),  // 34
        std::make_shared<CmdPlacePointMarker>(),  // 35
        std::make_shared<CmdPlaceRelativeZMarker>(),  // 36
        std::make_shared<CmdPlaceShapeMarker>(),  // 37
        std::make_shared<CmdRenameMarker>(),  // 38
        std::make_shared<CmdDeleteMarker>(),  // 39
        std::make_shared<CmdDeleteAllMarkers>(),  // 40
        std::make_shared<CmdSortMarkers>(),  // 41
        std::make_shared<CmdLoadMarkers>(),  // 42
        std::make_shared<CmdSaveMarkers>(),  // 43
        std::make_shared<CmdDefineDownloadRange>(),  // 44
        std::make_shared<CmdCenterViewOnCoords>(),  // 45
        std::make_shared<CmdSnapControl>(),  // 46
        std::make_shared<CmdDocPlaceAltitudePoint>(),  // 47
        std::make_shared<CmdDocLengthVer>(),  // 48
        std::make_shared<CmdDocLengthHor>(),  // 49
        std::make_shared<CmdDocLengthDir>(),  // 50
        std::make_shared<CmdDocSolidLine>(),  // 51
        std::make_shared<CmdDocDottedLine>(),  // 52
        std::make_shared<CmdDocMeasureAngle3Pts>(),  // 53
        std::make_shared<CmdDocMeasureAngleToVerticalPlane>(),  // 54
        std::make_shared<CmdDocMeasureAngleToHorizontalPlane>(),  // 55
        std::make_shared<CmdDocMeasureAngleBetweenTwoVectors>(),  // 56
        std::make_shared<CmdDocPlaceText>(),  // 57
        std::make_shared<CmdDocEditText>(),  // 58
        std::make_shared<CmdDocMoveText>(),  // 59
        std::make_shared<CmdDocDeleteItem>(),  // 60
        std::make_shared<CmdDocClearItems>(),  // 61
        std::make_shared<CmdDocMoveSheet>(),  // 62
        std::make_shared<CmdDocResetSheet>(),  // 63
        std::make_shared<CmdDocSaveDocumentImage>(),  // 64
        std::make_shared<CmdClassOff>(),  // 65
        std::make_shared<CmdClassOn>(),  // 66
        std::make_shared<CmdClassToggle>(),  // 67
        std::make_shared<CmdMoveView>(),  // 68
        std::make_shared<CmdPlaceCircleMarker>(),  // 69
        std::make_shared<CmdRebuildModel>(),  // 70
        std::make_shared<CmdRoadClass>(),  // 71
        std::make_shared<CmdCrossSectionManager>(),  // 72
        std::make_shared<CmdDisplayModeDock>(),  // 73
        std::make_shared<CmdHotKeysDialog>(),  // 74
        std::make_shared<CmdRectInfo>(),  // 75
        std::make_shared<CmdShapeInfo>(),  // 76
        std::make_shared<CmdToggleDocks>(),  // 77
        std::make_shared<CmdSaveAllPointClouds>(),  // 78
        std::make_shared<CmdAutoSplitView>(),  // 79
        std::make_shared<CmdShowDataOnTrajectory>(),  // 80
        std::make_shared<CmdSendViewCoords>(),  // 81
    };
}
