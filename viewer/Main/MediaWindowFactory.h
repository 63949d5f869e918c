#pragma once
// Makes the missions' photo and video windows for the window's actions. Each window gets a
// small handle (a child of the window, so it goes with it) through which the actions show
// the photo or start the video. GUI thread only.
#include "Main/IWindowParts.h"

class MediaWindowFactory : public IMediaWindowFactory {
public:
    IPhotoWindow* createPhotoWindow(QWidget* parent, const QString& file) override;
    IVideoWindow* createVideoWindow(QWidget* parent, const QString& movie, std::function<void()> updateView) override;
};
