#pragma once
// The start slots of the page and angle tools: each makes its tool with the view window's
// function context and pushes it as the editing tool. The measuring tools first require a
// loaded point cloud or server download (otherwise the user is told and nothing starts). The
// document tool bar's actions call them. GUI thread only.
class FunctionContext;
class IPageTextEditor;

class PageToolStarts {
public:
    PageToolStarts(FunctionContext& context, IPageTextEditor& editor) : context(context), editor(editor) {}

    void startAltitudePointFunction();
    void startVerticalMeasureDistanceOnPageFunction();
    void startHorizontalMeasureDistanceOnPageFunction();
    void startDirectMeasureDistanceOnPageFunction();
    void startNewLineFunction();
    void startNewDottedLineFunction();
    void startDeletePageMarkersFunction();
    void startMoveSheetFunction();
    void startMeasureAngleBetweenVectorsWithCenterFunction();
    void startMeasureAngleBetweenLineAndVectical();
    void startMeasureAngleBetweenLineAndHorizontal();
    void startMeasureAngleBetweentTwoVectors();
    void startEditDocText();
    void startMoveDocText();
    void startNewText();

private:
    // The point-data check with its message (true: go on).
    bool prepare(const char* missingDataMessage);

    FunctionContext& context;
    IPageTextEditor& editor;
};
