#pragma once
// A mission video in a tool window over the main window: the frames, a play/pause button,
// a slider and a go-to-start button. Playback is tied to the trajectory's GPS time: the
// video's name gives the time of its first frame, the playing position gives the car's
// place along the SBET trajectory (written to the application state every 500 ms, then
// updateView()), and a picked trajectory point seeks the video to a GPS time. The window
// opens where the user last had it (kept by FloatingWindowPlace under "VideoWindow_%1"),
// else beside the main window's frame. GUI thread only.
#include "Missions/DrawMissionSign.h"
#include "Missions/Mission.h"
#include "Missions/Windows/VideoPlayer.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QPushButton;
class QSlider;
class QTimer;
class QToolButton;

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    // `sbet`: the mission's SBET trajectories (copied); `player`: taken over, Qt
    // Multimedia's when null.
    VideoWindow(QWidget* parent, const QString& mf, int ident,
                const std::vector<sbetTrajectory>& sbet = std::vector<sbetTrajectory>(),
                IVideoPlayer* player = nullptr);
    ~VideoWindow() override;

    QString getMovieFile() const { return movieFile; }
    int ident() const { return id; }
    bool isPaused() const { return paused; }
    bool isPlaying() const { return !paused; }
    qint64 startTime() const { return startTrajectoryTime; }
    qint64 endTime() const { return endTrajectoryTime; }
    IVideoPlayer& player() const { return *m_player; }
    QSlider& slider() const { return *m_slider; }
    QPushButton& playButton() const { return *m_play; }
    // start = s; end = s + the duration in whole seconds (and again when the duration is
    // known later).
    void setTrajectoryStart(qint64 s);

signals:
    void updateView();
    // The car sign should leave the views (the window closed).
    void carSignReleased();
    // The video cannot be played: `text` names the file and the player's reason, for the
    // user. The window stays, paused.
    void playbackFailed(const QString& text);

public slots:
    // Toggles play and pause.
    void viewMovie();
    // Takes a WebM file (other files are ignored).
    void viewMovie(const QString& movie);
    void gotoStart();
    void gotoPercent(int p);
    // Seeks to a GPS time: before the video parks at its start, after it at its end (both
    // pause); inside it keeps playing or paused.
    void gotoTrajectoryTime(double d);
    // The timer's update: slider, car position, updateView().
    void updatePercent_New();
    // Releases the car sign and deletes the window later.
    bool close();
    void onHasVideoChanged(bool hasVideo);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void setButton();
    void onPlayerFailed(const QString& reason);

    QString movieFile;
    int id;
    bool paused = true;
    bool manipulate = false;
    qint64 startTrajectoryTime = 0;
    qint64 endTrajectoryTime = 0;
    bool startKnown = false;
    IVideoPlayer* m_player;
    QTimer* timer;
    std::unique_ptr<DrawMissionSign> drawMissionCar;
    QPushButton* m_play;
    QSlider* m_slider;
    QToolButton* m_start;
};

// The project panel's list of video windows, in order of opening.
class videowindows : public QObject {
    Q_OBJECT
public:
    ~videowindows() override { closeAllVideos(); }
    void append(VideoWindow* w) { videos.push_back(w); }
    // Every window still open, in order.
    std::vector<VideoWindow*> windows() const;
    // From the last to the first: the car sign released, the window deleted later.
    void closeAllVideos();

private:
    std::vector<QPointer<VideoWindow>> videos;
};
