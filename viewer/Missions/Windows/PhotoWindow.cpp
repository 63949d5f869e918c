/*
 * Loads mission photos into tool windows and keeps the set of windows in step with the trajectory
 * point picked. showPhotos first clears the stay-visible mark of the windows in the list, then
 * finds or makes a window for each camera and has it show a picture or a not-found text, which
 * sets the mark again, and at last deletes the windows left unmarked. A window resolves the file
 * name, takes its place and hands the file to its photowidget, which decodes it and paints it
 * scaled. A picture that cannot be read travels up as BadPhotoError through all these steps.
 */
#include "Missions/Windows/PhotoWindow.h"

#include "Missions/Windows/detail/LiveWindows.h"

#include "Common/RegularFile.h"
#include "Missions/PhotoFiles.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "Widgets/FloatingWindowPlace.h"

#include <QDebug>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// When the search finds nothing the name comes back as given, so the title and the error text can
// still tell the user which file was meant.
QString fitted(const QString& file)
{
    const QString found = PhotoFiles::find(file);
    return found.isEmpty() ? file : found;
}

QString keyOf(int id)
{
    return QStringLiteral("PhotoWindow_%1").arg(id);
}

} // namespace

// --- photowidget ---

photowidget::photowidget(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
}

// The file is decoded into a local image first, so a throw leaves the picture shown before
// untouched.
void photowidget::setPhotoFile(const QString& photoFile)
{
    photo_file = photoFile;
    QImage loaded;
    // A photo is named by the mission's image list: opened the one way, a pipe in its place
    // is refused instead of freezing the window.
    RegularFile file(photoFile);
    // Only a path that is no regular file gets its own message here. Other failures to open fall
    // through to the next test and share the text for a file that cannot be decoded.
    if (!file.open(QIODevice::ReadOnly) && file.status() == InputFile::Status::NotAFile)
        throw BadPhotoError(file.problemText());
    if (!file.isOpen() || !loaded.load(&file, nullptr)) {
        qDebug().noquote() << "Error load image file" << photoFile
                           << "  The file is probably too big to open using Open picture function, try open image function";
        throw BadPhotoError(tr("Load picture file error") + photoFile +
                            tr("  The file is probably too big to open using Open picture function, try open image "
                               "function"));
    }
    image = loaded;
    // The not-found text goes once a picture is in, so noPhotoText() is empty again for this
    // window.
    missing.clear();
    imageWidth = image.width();
    imageHeight = image.height();
    update();
}

// The smaller of the two ratios makes both sides fit: 800 x 600 in a surface of 400 x 315 gives
// min(0.5, 0.525) = 0.5, so 400 x 300 with 15 pixels free below. An empty picture returns early,
// which also avoids dividing by zero.
QRect photowidget::pictureRect(const QSize& picture, const QSize& surface)
{
    if (picture.isEmpty())
        return QRect();
    const double scale =
        std::min(double(surface.width()) / picture.width(), double(surface.height()) / picture.height());
    return QRect(0, 0, int(picture.width() * scale), int(picture.height() * scale));
}

// The image must be emptied, since paintEvent draws the text only while there is none.
void photowidget::showNoPhoto(const QString& text)
{
    image = QImage();
    imageWidth = imageHeight = 0;
    photo_file.clear();
    missing = text;
    update();
}

void photowidget::paintEvent(QPaintEvent*)
{
    if (image.isNull()) {
        if (!missing.isEmpty()) {
            QPainter painter(this);
            // Wrapping anywhere lets a long path without spaces break inside the 8-pixel margin
            // instead of running out of the window.
            painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWrapAnywhere, missing);
        }
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // In bands the window's thread paints alone: a photo is large, and Qt's pool may have no
    // thread to start.
    const QRect shown = pictureRect(image.size(), size());
    ImageOnOneThread::paintInBands(painter, QRectF(shown), [&] { painter.drawImage(shown, image); });
}

// --- photowindow ---

photowindow::photowindow(QWidget* parent) : QFrame(parent, Qt::Tool)
{
    build();
}

// Nothing is loaded here; the window stays empty until viewPhoto or viewMissingPhoto is called.
// getWindowForCamera matches the camera in the copied photo, not ident.
photowindow::photowindow(QWidget* parent, const CameraImage& c, int ident) : QFrame(parent, Qt::Tool), photo(c), id(ident)
{
    build();
    m_place = FloatingWindowPlace::install(this, parent, keyOf(id));
    photo_file = fitted(c.ImageFile);
    setWindowTitle(photo_file);
}

// photo stays as default-made here, so getCameraNumber() does not return ident for such a window.
photowindow::photowindow(QWidget* parent, const QString& mf, int ident) : QFrame(parent, Qt::Tool), id(ident)
{
    build();
    m_place = FloatingWindowPlace::install(this, parent, keyOf(id));
    photo_file = fitted(mf);
    setWindowTitle(photo_file);
}

photowindow::~photowindow() = default;

void photowindow::build()
{
    setObjectName(QStringLiteral("photowindow"));
    setWindowTitle(QStringLiteral("Dialog"));
    resize(400, 315);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    QPalette p = frame->palette();
    // The Disabled group keeps the colours the palette came with.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        for (QPalette::ColorRole r : {QPalette::Window, QPalette::Dark, QPalette::Mid})
            p.setColor(g, r, QColor(255, 85, 0));
        for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
            p.setColor(g, r, Qt::black);
        p.setColor(g, QPalette::Base, Qt::white);
    }
    frame->setPalette(p);
    auto* outer = new QVBoxLayout(this);
    // No spacing or margins in either layout, so the picture gets all the room within the frame.
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);
    auto* inner = new QVBoxLayout(frame);
    inner->setSpacing(0);
    inner->setContentsMargins(0, 0, 0, 0);
    glWidget = new photowidget(frame);
    inner->addWidget(glWidget);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize photowindow::sizeHint() const
{
    return QSize(width(), heightForWidth(width()));
}

// The order matters: place and title are set first, and the load, which may throw, comes before
// show(), so a window not yet open is not opened for an unreadable photo. The stay-visible mark is
// set before the load too.
void photowindow::viewPhoto(const QString& photoFile, int x, int y, int w, int h)
{
    photo_file = fitted(photoFile);
    // A numbered window is placed as it shows: where the user had it, else in the cell.
    if (m_place)
        m_place->setFirstPlace(QRect(x, y, w, h));
    else
        setGeometry(FloatingWindowPlace::clearOfMenus(QRect(x, y, w, h), parentWidget()));
    setWindowTitle(photo_file);
    stayVisible = true;
    glWidget->setPhotoFile(photo_file);
    // With the main window hidden or minimized the picture is loaded but the window is not brought
    // up.
    const QWidget* main = parentWidget();
    if (!main || (main->isVisible() && !main->isMinimized()))
        show();
    glWidget->update();
}

// Works like viewPhoto without a load, so it throws no BadPhotoError itself. fileName() is empty
// afterwards; the missing name appears only in the title and the text.
void photowindow::viewMissingPhoto(const QString& photoFile, int x, int y, int w, int h)
{
    photo_file.clear();
    if (m_place)
        m_place->setFirstPlace(QRect(x, y, w, h));
    else
        setGeometry(FloatingWindowPlace::clearOfMenus(QRect(x, y, w, h), parentWidget()));
    setWindowTitle(tr("%1 (not found)").arg(photoFile));
    stayVisible = true;
    glWidget->showNoPhoto(tr("No photo of this point: %1 is not found").arg(photoFile));
    const QWidget* main = parentWidget();
    if (!main || (main->isVisible() && !main->isMinimized()))
        show();
}

// --- photowindows ---

photowindows::~photowindows()
{
    closeAllPhotos();
}

// The room asked for is one full row, 4 x 420 = 1680 by 330 pixels.
QPoint photowindows::origin() const
{
    // A row of cells beside the frame, moved onto the screen where it has no room there.
    if (m_parent)
        return FloatingWindowPlace::besideFrame(QSize(pinarow * orgw, orgh), m_parent).topLeft();
    return QPoint(20, 60);
}

// With the origin at (20, 60), camera 5 falls in column 1, row 1: x = 20 + 420 = 440, y = 60 + 330
// = 390.
QRect photowindows::cellFor(int c) const
{
    const QPoint o = origin();
    return QRect(o.x() + (c % pinarow) * orgw, o.y() + (c / pinarow) * orgh, orgw, orgh);
}

void photowindows::showPhotos(const std::vector<QString>& dir, const std::vector<const CameraImage*>& photos_,
                             const std::vector<const CameraImage*>& missing)
{
    // From here to closeUnusedPhotos the mark tells which windows this point uses. If a picture
    // throws, that last step is skipped, and windows not reached stay open, unmarked, until a
    // later call.
    clearVisiblePhotos();
    // The missing ones go first: their texts are up even if a photo later throws, and a camera in
    // both lists ends with its photo.
    for (const CameraImage* image : missing) {
        photowindow* w = getWindowForCamera(image->Camera);
        if (!w) {
            w = new photowindow(m_parent, *image, image->Camera);
            photos.push_back(w);
        }
        const QRect cell = cellFor(image->Camera);
        w->viewMissingPhoto(image->ImageFile, cell.x(), cell.y(), cell.width(), cell.height());
    }
    // The two lists run in parallel, and the shorter one sets the end.
    for (size_t i = 0; i < photos_.size() && i < dir.size(); ++i) {
        const CameraImage& image = *photos_[i];
        photowindow* w = getWindowForCamera(image.Camera);
        if (!w) {
            w = new photowindow(m_parent, image, image.Camera);
            // The window enters the list before its picture is loaded, so after a throw the list
            // still holds it and can delete it.
            photos.push_back(w);
        }
        const QRect cell = cellFor(image.Camera);
        // Folder and file name are joined as they are, so the separator has to be in one of them.
        w->viewPhoto(dir[i] + image.ImageFile, cell.x(), cell.y(), cell.width(), cell.height());
    }
    closeUnusedPhotos();
}

std::vector<photowindow*> photowindows::windows() const
{
    return livewindows::alive(photos);
}

// If several windows carry the same camera number, the first in the list is returned. Appended
// windows are searched too.
photowindow* photowindows::getWindowForCamera(int camNum) const
{
    for (photowindow* w : windows())
        if (w->getCameraNumber() == camNum)
            return w;
    return nullptr;
}

void photowindows::clearVisiblePhotos()
{
    for (photowindow* w : windows())
        w->clearVisible();
}

// Runs from the back so that an erase moves only entries already visited. Entries whose window was
// deleted elsewhere read as null and are erased too; deleting null does nothing. Appended windows
// without the mark are closed like the others.
void photowindows::closeUnusedPhotos()
{
    for (size_t i = photos.size(); i-- > 0;)
        if (!photos[i] || !photos[i]->getStayVisible()) {
            delete photos[i].data();
            photos.erase(photos.begin() + qsizetype(i));
        }
}

// Each QPointer turns null when its window is deleted, so a window the main window has already
// destroyed is not deleted twice.
void photowindows::closeAllPhotos()
{
    for (size_t i = photos.size(); i-- > 0;)
        delete photos[i].data();
    photos.clear();
}

// --- TrajectoryPointDialog ---

TrajectoryPointDialog::TrajectoryPointDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TrajectoryPointDialog"));
    // The size is fixed because the label and button sit at absolute positions, with no layout to
    // move them.
    setFixedSize(185, 119);
    setWindowTitle(tr("Show data on trajectory point"));
    auto* label = new QLabel(tr("Click on trajectory to see related photos and/or video frame"), this);
    label->setObjectName(QStringLiteral("label"));
    label->setGeometry(12, 12, 161, 51);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    auto* button = new QPushButton(tr("End function"), this);
    button->setObjectName(QStringLiteral("pushButton"));
    button->setGeometry(32, 64, 121, 23);
    connect(button, &QPushButton::clicked, this, &QDialog::reject);
    // Comes after setObjectName, because the object name is passed as the key for the kept place.
    FloatingWindowPlace::install(this, parent, objectName());
}
