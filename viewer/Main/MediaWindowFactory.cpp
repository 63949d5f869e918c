/*
 * Creates the photo and video windows and wraps each in a small adapter, so that callers work with
 * the IPhotoWindow and IVideoWindow interfaces and not with the widget classes. An adapter
 * forwards its calls to the window and is also its QObject child, so deleting the window deletes
 * the adapter. Callers must not use the returned pointer after that.
 */
#include "Main/MediaWindowFactory.h"

#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"
#include "Settings/ViewerState.h"

namespace {

class PhotoHandle : public QObject, public IPhotoWindow {
public:
    explicit PhotoHandle(photowindow* window) : QObject(window), m_window(window) {}
    QWidget* widget() override { return m_window; }
    void viewPhoto(const QString& file, int x, int y, int w, int h) override { m_window->viewPhoto(file, x, y, w, h); }

private:
    photowindow* m_window;
};

class VideoHandle : public QObject, public IVideoWindow {
public:
    explicit VideoHandle(VideoWindow* window) : QObject(window), m_window(window) {}
    QWidget* widget() override { return m_window; }
    void viewMovie() override { m_window->viewMovie(); }

private:
    VideoWindow* m_window;
};

} // namespace

IPhotoWindow* MediaWindowFactory::createPhotoWindow(QWidget* parent, const QString& file)
{
    return new PhotoHandle(new photowindow(parent, file, 0));
}

IVideoWindow* MediaWindowFactory::createVideoWindow(QWidget* parent, const QString& movie,
                                                    std::function<void()> updateView)
{
    // The car follows the video along the loaded mission's SBET trajectories.
    const auto* mission = dynamic_cast<const Mission*>(appstate.mis);
    // Without a loaded mission of type Mission the cast gives null, and the window gets an empty
    // list of trajectories.
    auto* window = new VideoWindow(parent, movie, 0, mission ? mission->sbTrajectory : std::vector<sbetTrajectory>());
    // The window is also the context object, so the connection and the stored callback end with
    // it.
    QObject::connect(window, &VideoWindow::updateView, window, std::move(updateView));
    return new VideoHandle(window);
}
