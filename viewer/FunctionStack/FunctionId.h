#pragma once
// The kinds of interactive tools. Every tool hands its id to the base constructor; the
// editor switches on the selection ids (14 to 20) to restart a selection tool, and the
// stack and the renderer test for RotateCameraFunctionId. The values are fixed.
enum FunctionId {
    IdleFunctionId = 0,
    SplitViewFunctionId = 1,
    MeasureDistanceFunctionId = 2,
    RotateCameraFunctionId = 3,
    CrossSectionFunctionId = 4,
    CircleMarkerFunctionId = 5,
    ShapeMarkerFunctionId = 6,
    PointMarkerFunctionId = 7,
    ZoomRectFunctionId = 8,
    ZoomToScaleFunctionId = 9,
    MeasureAreaFunctionId = 10,
    ShowDataOnTrajectoryFunctionId = 11,
    deleteMarkerFunctionId = 12,
    chooseViewportFunctionId = 13,
    classificationRectFunctionId = 14,
    classificationRect3PFunctionId = 15,
    classificationShapeFunctionId = 16,
    classificationOverLineFunctionId = 17,
    classificationUnderLineFunctionId = 18,
    classificationRoadFunctionId = 19,
    classificationMarkerFunctionId = 20,
    centerViewFunctionId = 21,
    SplitViewHorizontalId = 22,
    SplitViewVerticallId = 23,
    DefineCameraFunctionId = 24,
    EditClippingBoxFunctionId = 25,
    AltitudePointFunctionId = 26,
    MoveSheetFunctionId = 27,
    MeasureDistanceOnPageFunctionId = 28,
    DeletePageMarkersFunctionId = 29,
    DzMarkerFunctionId = 30,
    MeasureAngleBetweenVectorsWithCenterId = 31,
    MeasureAngleBetweenLineAndVerticalId = 32,
    MeasureAngleBetweenLineAndHorizontalId = 33,
    MeasureAngleBetweenTwoVectorsId = 34,
    CreateBoundBoxServerFunctionId = 35,
    EditProfileFunctionId = 36,
    EditDocTextFunctionId = 37,
    MoveDocTextFunctionId = 38,
    NewTextFunctionId = 39,
    NewLineFunctionId = 40,
};

// What a tool allows; every tool allows both.
enum FunctionUsage {
    Perspective = 0,
    CameraRotate = 1,
};
