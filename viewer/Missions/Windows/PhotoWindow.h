#pragma once
// The mission's photos in small tool windows over the main window, one picture each. A
// photowindows list lays its windows out on a grid (origin, cell size, cells per row) and
// keeps one window per camera, so that picking another trajectory point replaces the
// pictures in place. The grid lies beside the main window's frame, level with its contents.
// A numbered window opens where the user last had it (kept by FloatingWindowPlace under
// "PhotoWindow_%1", the window number), else in its cell, fitted to the screen and clear of
// the main window's menus. Closing a window with its title-bar button only hides it; its list
// deletes it. GUI thread only.
#include "Missions/Mission.h"

#include <QDialog>
#include <QFrame>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <stdexcept>
#include <vector>

class FloatingWindowPlace;

// A photo that cannot be read; what() is the text for the user.
class BadPhotoError : public std::runtime_error {
public:
    explicit BadPhotoError(const QString& message)
        : std::runtime_error(message.toStdString()), errorString(message)
    {
    }
    QString errorString;
};

// The picture surface: the picture from the top-left corner, scaled to fit with its
// proportions kept.
class photowidget : public QWidget {
    Q_OBJECT
public:
    explicit photowidget(QWidget* parent = nullptr);
    // Throws BadPhotoError when QImage cannot read the file.
    void setPhotoFile(const QString& photoFile);
    // No picture: the text says why, in place of the picture that was shown.
    void showNoPhoto(const QString& text);
    const QImage& picture() const { return image; }
    const QString& noPhotoText() const { return missing; }
    // Where the picture is drawn in a surface of that size.
    static QRect pictureRect(const QSize& picture, const QSize& surface);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage image;
    int imageWidth = 0;
    int imageHeight = 0;
    QString photo_file;
    QString missing;
};

class photowindow : public QFrame {
    Q_OBJECT
public:
    // Window number 0, no kept place (the mission tree's windows, laid out on the grid).
    explicit photowindow(QWidget* parent);
    // A camera's window: the camera number is the window number.
    photowindow(QWidget* parent, const CameraImage& c, int ident);
    // A picture opened by hand.
    photowindow(QWidget* parent, const QString& mf, int ident);
    ~photowindow() override;

    // Loads the picture and shows the window: where it shows already, else at its kept place
    // when it has one, else at the one proposed. Throws BadPhotoError (the window then stays
    // hidden).
    void viewPhoto(const QString& photoFile, int x, int y, int w, int h);
    // The point has no photo of this camera (its file is not found): the window says so,
    // naming the file, instead of keeping the picture of an earlier point.
    void viewMissingPhoto(const QString& photoFile, int x, int y, int w, int h);
    QString noPhotoText() const { return glWidget->noPhotoText(); }
    void closePhoto() { deleteLater(); }
    int getCameraNumber() const { return photo.Camera; }
    void clearVisible() { stayVisible = false; }
    bool getStayVisible() const { return stayVisible; }
    QString fileName() const { return photo_file; }
    int ident() const { return id; }
    const QImage& picture() const { return glWidget->picture(); }
    QSize sizeHint() const override;
    int heightForWidth(int) const override { return 5; }

private:
    void build();

    photowidget* glWidget = nullptr;
    bool stayVisible = false;
    QString photo_file;
    CameraImage photo;
    int id = 0;
    FloatingWindowPlace* m_place = nullptr; // null for the tree's windows
};

class photowindows : public QObject {
    Q_OBJECT
public:
    // The windows are made with `parent` (the main window) as their parent.
    explicit photowindows(QWidget* parent = nullptr) : m_parent(parent) {}
    ~photowindows() override;

    // The grid's top-left corner: beside the main window's frame, (20, 60) without one.
    QPoint origin() const;
    int orgX() const { return origin().x(); }
    int orgY() const { return origin().y(); }
    int orgW() const { return orgw; }
    int orgH() const { return orgh; }
    int pinrow() const { return pinarow; }
    // The place proposed for camera c's picture: cell (c mod per-row, c div per-row).
    QRect cellFor(int c) const;

    // One window per camera: dir[i] + photos_[i]->ImageFile in camera photos_[i]->Camera's
    // window, and a window saying so for each of `missing`, whose files were not found;
    // windows of cameras that got neither are closed. A BadPhotoError ends the call at that
    // picture.
    void showPhotos(const std::vector<QString>& dir, const std::vector<const CameraImage*>& photos_,
                    const std::vector<const CameraImage*>& missing = {});
    photowindow* getWindowForCamera(int camNum) const;
    void clearVisiblePhotos();
    void closeUnusedPhotos();
    void closeAllPhotos();
    // Appends a window made elsewhere (the image command's, the tree's).
    void append(photowindow* window) { photos.push_back(window); }
    // The windows still there, in creation order.
    std::vector<photowindow*> windows() const;
    QWidget* parentWidget() const { return m_parent; }

private:
    QWidget* m_parent;
    int orgw = 420, orgh = 330, pinarow = 4;
    // Guarded: the main window deletes its children (these windows) when it goes first.
    std::vector<QPointer<photowindow>> photos;
};

// The dialog of the show-data-on-trajectory-point tool.
class TrajectoryPointDialog : public QDialog {
    Q_OBJECT
public:
    explicit TrajectoryPointDialog(QWidget* parent = nullptr);
};
