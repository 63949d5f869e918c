#pragma once
// What the coordinate-system service may ask of the viewer's window and renderer: the
// window title and what depends on the global origin. Declared here, so that Tools never
// includes a header from Main/ or RenderingEngine/. The service's messages go through its
// notifier (Common/INotifier.h) instead. Called on the service's thread.
#include <QString>

class ICoordsysShell {
public:
    virtual ~ICoordsysShell() = default;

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
