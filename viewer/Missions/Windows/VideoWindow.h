#pragma once
// A window that plays one video of a mission with Qt Multimedia. Video windows are
// top-level windows with the main window as parent and are deleted when they close.
// Whenever the video moves on, updateView() tells the main window, which redraws the views
// (and, when asked to, shows the photos of the trajectory point). GUI thread only.
#include <QWidget>

class QMediaPlayer;
class QVideoWidget;

class VideoWindow : public QWidget {
    Q_OBJECT
public:
    VideoWindow(QWidget* parent, const QString& movieFile, int ident = 0);

    // Plays the video, or pauses it while it plays.
    void viewMovie();
    bool isPlaying() const;
    QString movieFile() const { return m_movie; }
    int ident() const { return m_ident; }
    QMediaPlayer& player() const { return *m_player; }

signals:
    void updateView();

private:
    QString m_movie;
    int m_ident;
    QMediaPlayer* m_player;
    QVideoWidget* m_video;
};
