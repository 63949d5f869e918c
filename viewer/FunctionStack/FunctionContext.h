#pragma once
// The one way tools reach the rest of the viewer: the drawing back end, the split tree, the
// function stack, the views, the cross sections and profile, the camera definitions, the
// document sheet, the global origin, the main window and panel, the user's message boxes and
// the point editor.
// A tool's results leave through setOutput. The view window implements it. GUI thread only.
#include "FunctionStack/FunctionParams.h"
#include "VelkorGeometry/CVector3d.h"

#include <QString>

class FunctionStack;
class IAreaEditor;
class ICameraManager;
class ICrossSectionManager;
class IDocumentSheet;
class IFunctionShell;
class INotifier;
class IProfilerManager;
class IToolViewManager;
class RenderingEngine;
class ViewportSplitter;

class FunctionContext {
public:
    virtual ~FunctionContext() = default;

    virtual RenderingEngine& getRenderingEngine() = 0;
    virtual ViewportSplitter& getViewportSplitter() = 0;
    virtual FunctionStack& getFunctionStack() = 0;
    virtual IToolViewManager& getViewManager() = 0;
    virtual ICrossSectionManager& getCrossSectionManager() = 0;
    virtual ICameraManager& getCameraManager() = 0;
    virtual IDocumentSheet& getDocument() = 0;
    virtual IProfilerManager& getProfilerManager() = 0;
    // The coordinate system's global origin (absolute coordinates).
    virtual CVector3d getGlobalOrigin() const = 0;
    // Publishes a tool's results as the signal functionClassName + "Output"; a class
    // without such a signal has its output dropped.
    virtual void setOutput(const QString& functionClassName, const FunctionOutputValues& values) = 0;
    virtual IFunctionShell& getShell() = 0;
    // Status lines and message boxes ("... requires at least one point cloud file
    // attached."): the one seam through which tools talk to the user.
    virtual INotifier& getNotifier() = 0;
    // The point editor that finished selection areas go to.
    virtual IAreaEditor& getAreaEditor() = 0;
};
