#pragma once
// What the coordinate-system service may ask of the program around it: the viewer's main
// window and renderer, or the converter's console. Declared here, so that Tools never
// includes a header from Main/ or RenderingEngine/. Called on the service's thread.
#include <QString>

class ICoordsysShell {
public:
    virtual ~ICoordsysShell() = default;

    // An information box without parent in the viewer; a console line in the converter.
    virtual void showInformation(const QString& title, const QString& text) = 0;

    // Whether the main window exists; only then is its title rebuilt after an activation.
    virtual bool hasMainWindow() const = 0;
    // Rebuilds the window title, which shows the active system's name.
    virtual void setTitle(const QString& text) = 0;

    // Whether the main window and its renderer exist; only then does clearing the origin
    // also clear what depends on it, through the three calls below, in their order.
    virtual bool hasRenderer() const = 0;
    // Removes every clipping box through the renderer's cross-section manager.
    virtual void removeAllClippingBox() = 0;
    // Resets the document sheet of one view (1 to 4).
    virtual void resetDocument(int viewId) = 0;
    virtual void clearDocument() = 0;
};
