/*
 * Lays the window out by hand and then runs on signals from the buttons, the slider, the player
 * and a timer. A source goes to the player first; once the player reports a video stream, the file
 * name gives the start time and playback begins. Trajectory times are in seconds and player
 * positions in milliseconds, so each crossing between them scales by 1000. `paused` is the
 * window's own record of the play state, and the button text and the seeks follow it. `manipulate`
 * marks slider moves made by the code, which must not turn into seeks.
 */
#include "Missions/Windows/VideoWindow.h"

#include "Missions/Windows/detail/LiveWindows.h"

#include "Common/BaseClass.h"
#include "Settings/ViewerState.h"
#include "Widgets/FloatingWindowPlace.h"
#include "Widgets/PlainMessageBox.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

constexpr int kUpdateInterval = 500; // ms

QString keyOf(int id)
{
    return QStringLiteral("VideoWindow_%1").arg(id);
}

// Looks only after the last dot and minds case: "run.webm" passes, "run.webm.mp4" does not.
bool isWebm(const QString& file)
{
    return QFileInfo(file).suffix().contains(QLatin1String("webm"));
}

} // namespace

VideoWindow::VideoWindow(QWidget* parent, const QString& mf, int ident, const std::vector<sbetTrajectory>& sbet,
                         IVideoPlayer* player)
    : QWidget(parent, Qt::Tool), movieFile(mf), id(ident), m_player(player ? player : new QtVideoPlayer),
      timer(new QTimer(this)), drawMissionCar(std::make_unique<DrawMissionSign>())
{
    m_player->setParent(this);
    setObjectName(QStringLiteral("VideoWindow"));
    setWindowTitle(QStringLiteral("Form"));
    resize(404, 418);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* videoFrame = new QFrame(this);
    videoFrame->setObjectName(QStringLiteral("videoframe"));
    videoFrame->setFrameShape(QFrame::StyledPanel);
    videoFrame->setFrameShadow(QFrame::Raised);
    auto* videoLayout = new QVBoxLayout(videoFrame);
    videoLayout->setSpacing(0);
    videoLayout->setContentsMargins(0, 0, 0, 0);
    // A player may have no widget of its own; the frame then stays empty.
    if (QWidget* frames = m_player->videoWidget()) {
        frames->setParent(videoFrame);
        videoLayout->addWidget(frames);
        // setParent() hides a widget, so it has to be shown again.
        frames->show();
    }
    layout->addWidget(videoFrame, 1);
    auto* controls = new QFrame(this);
    controls->setObjectName(QStringLiteral("frame"));
    controls->setMaximumHeight(40);
    controls->setFrameShape(QFrame::StyledPanel);
    controls->setFrameShadow(QFrame::Raised);
    auto* row = new QHBoxLayout(controls);
    m_play = new QPushButton(QStringLiteral(">"), controls);
    m_play->setObjectName(QStringLiteral("playorpause"));
    m_play->setMaximumWidth(25);
    m_slider = new QSlider(Qt::Horizontal, controls);
    m_slider->setObjectName(QStringLiteral("videoSlider"));
    m_slider->setRange(0, 99);
    m_start = new QToolButton(controls);
    m_start->setObjectName(QStringLiteral("videoSound"));
    m_start->setText(QStringLiteral("|<"));
    row->addWidget(m_play);
    row->addWidget(m_slider);
    row->addWidget(m_start);
    layout->addWidget(controls);
    connect(m_play, &QPushButton::pressed, this, qOverload<>(&VideoWindow::viewMovie));
    connect(m_slider, &QSlider::valueChanged, this, &VideoWindow::gotoPercent);
    connect(m_start, &QToolButton::pressed, this, &VideoWindow::gotoStart);

    FloatingWindowPlace::install(this, parent, keyOf(id));

    drawMissionCar->getSbetTrajectoryDataVector(sbet);
    // Connected before the source is set below, so that a failure or a duration reported from
    // within setSource() is not lost.
    connect(m_player, &IVideoPlayer::failed, this, &VideoWindow::onPlayerFailed);
    // The duration may arrive after the start time; the end is then worked out again from the same
    // start.
    connect(m_player, &IVideoPlayer::durationChanged, this, [this](qint64) {
        if (startKnown)
            setTrajectoryStart(startTrajectoryTime);
    });
    if (isWebm(movieFile)) {
        viewMovie(movieFile);
        connect(timer, &QTimer::timeout, this, &VideoWindow::updatePercent_New);
        timer->start(kUpdateInterval);
    }
}

// Deleting the player here also takes it off this widget's child list, so the QWidget destructor
// does not delete it a second time.
VideoWindow::~VideoWindow()
{
    timer->stop();
    // The player goes before the widget it draws into.
    delete m_player;
}

void VideoWindow::viewMovie(const QString& movie)
{
    if (!isWebm(movie))
        return;
    paused = true;
    movieFile = movie;
    // Dropping the old connection first keeps it single; otherwise a second call would have each
    // report handled twice.
    disconnect(m_player, &IVideoPlayer::hasVideoChanged, this, &VideoWindow::onHasVideoChanged);
    connect(m_player, &IVideoPlayer::hasVideoChanged, this, &VideoWindow::onHasVideoChanged);
    m_player->setSource(movie);
}

void VideoWindow::viewMovie()
{
    if (paused)
        m_player->play();
    else
        m_player->pause();
    paused = !paused;
    setButton();
}

void VideoWindow::setButton()
{
    m_play->setText(paused ? QStringLiteral(">") : QStringLiteral("||"));
}

void VideoWindow::onHasVideoChanged(bool hasVideo)
{
    if (!hasVideo) {
        PlainMessageBox::run(this, QMessageBox::Warning, APP_NAME, APP_NAME, QMessageBox::Ok, QMessageBox::NoButton,
                             movieFile + tr(" does not contains video stream"));
        return;
    }
    // Told once per file: a player that reports again changes nothing.
    if (startKnown)
        return;
    setWindowTitle(movieFile);
    // The start time must be set before playback begins, because the timer adds it to the position
    // to place the car.
    const VideoFileName name(movieFile);
    setTrajectoryStart(name.getStartTrajTime());
    // A recognised video plays, whether or not play was pressed before it was known.
    if (paused)
        viewMovie();
}

void VideoWindow::onPlayerFailed(const QString& reason)
{
    paused = true;
    setButton();
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name is not
    // taken for the reason's place.
    const QString text = tr("The video %1 cannot be played: %2").arg(QDir::toNativeSeparators(movieFile), reason);
    qWarning().noquote() << text;
    emit playbackFailed(text);
}

// The division drops the part of a second: start 1000 and 90500 ms give end 1090. While the
// duration is 0 the end equals the start.
void VideoWindow::setTrajectoryStart(qint64 s)
{
    startKnown = true;
    startTrajectoryTime = s;
    endTrajectoryTime = s + m_player->duration() / 1000;
}

// With start 1000 and end 1090, time 1012.5 seeks to 12500 ms, 990 parks at 0 and 1090 parks at
// the full duration. The early return while paused skips setButton() because the state has not
// changed.
void VideoWindow::gotoTrajectoryTime(double d)
{
    const qint64 total = m_player->duration();
    if (d <= double(startTrajectoryTime)) {
        paused = true;
        m_player->setPosition(0);
        m_player->pause();
    } else if (d >= double(endTrajectoryTime)) {
        paused = true;
        m_player->setPosition(total);
        m_player->pause();
    } else {
        m_player->setPosition(std::llround((d - double(startTrajectoryTime)) * 1000.0));
        if (paused)
            return;
        m_player->play();
    }
    setButton();
}

// Runs on each change of the slider's value, so moves made under `manipulate` are turned away
// first. With the range 0 to 99 the span is 99: for a video of 99000 ms, 50 seeks to 50000 ms and
// 99 to the very end.
void VideoWindow::gotoPercent(int p)
{
    if (manipulate)
        return;
    const qint64 total = m_player->duration();
    if (total <= 0)
        return;
    // In 64 bits: p × T passes 2^31 for videos longer than about six hours.
    const qint64 span = qMax(1, m_slider->maximum() - m_slider->minimum());
    m_player->setPosition(qint64(p) * total / span + m_slider->minimum());
    if (!paused)
        m_player->play();
}

void VideoWindow::gotoStart()
{
    const qint64 total = m_player->duration();
    m_player->setPosition(total > 0 ? 0 : total);
    if (!paused)
        m_player->play();
    // Without the flag, setValue(0) would come back through gotoPercent() as a second seek.
    manipulate = true;
    m_slider->setValue(0);
    manipulate = false;
}

void VideoWindow::updatePercent_New()
{
    const qint64 total = m_player->duration();
    const qint64 current = m_player->position();
    if (current != 0 && total > 0) {
        // The flag keeps playback from seeking itself. At 50000 of 200000 ms the slider gets 24
        // (24.75 cut down); gotoPercent(24) would then throw the video back to 48484 ms.
        manipulate = true;
        m_slider->setValue(m_slider->minimum()
                           + int(current * (m_slider->maximum() - m_slider->minimum()) / total));
        manipulate = false;
    }
    // The division is done in integers, so the car moves in whole seconds: 12900 ms after start
    // 1000 gives 1012.
    const double t = double(current / 1000 + startTrajectoryTime);
    // Past the last SBET point (or without SBET data) the car keeps its last place.
    if (const std::optional<MissionCarPlace> place = drawMissionCar->placeAt(t)) {
        const CVector3d& p = place->position;
        // The previous position is derived from the place itself, not from the last tick. Both
        // points are written before updateView(), so a directly connected slot reads the new pair.
        const CVector3d behind = p + place->towardsBehind;
        appstate.trajectoryPosition = double3(p.m_X, p.m_Y, p.m_Z);
        appstate.trajectoryPrevPosition = double3(behind.m_X, behind.m_Y, behind.m_Z);
        emit updateView();
    }
}

// QWidget::close() is not virtual, so this one runs only when called on a VideoWindow; the title
// bar's close button leads to closeEvent() instead.
bool VideoWindow::close()
{
    emit carSignReleased();
    deleteLater();
    return true;
}

void VideoWindow::closeEvent(QCloseEvent* event)
{
    emit carSignReleased();
    m_player->pause();
    paused = true;
    setButton();
    // A further tick would write the car's position again after the sign has been released.
    timer->stop();
    event->accept();
}

// --- videowindows ---

std::vector<VideoWindow*> videowindows::windows() const
{
    return livewindows::alive(videos);
}

// Entries whose window is already gone are null and skipped. close() only schedules the deletion,
// so the windows outlive the loop.
void videowindows::closeAllVideos()
{
    for (size_t i = videos.size(); i-- > 0;)
        if (videos[i])
            videos[i]->close();
    videos.clear();
}
