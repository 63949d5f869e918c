#pragma once
// Starts the selection tools that the editor's tool bars offer: pushes the tool on the
// function stack. The classification tools implement it; until then the editor reports a
// tool as not available. GUI thread only.
enum class EditorTool { Rect, Shape, OverLine, UnderLine, Road, Marker, RectInfo, ShapeInfo };

class ISelectionTools {
public:
    virtual ~ISelectionTools() = default;
    // False when the tool could not be started.
    virtual bool startSelectionTool(EditorTool tool) = 0;
};
