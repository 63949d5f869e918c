#include "Missions/Windows/VideoWindow.h"

#include <QFileInfo>
#include <QMediaPlayer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

VideoWindow::VideoWindow(QWidget* parent, const QString& movieFile, int ident)
    : QWidget(parent, Qt::Window), m_movie(movieFile), m_ident(ident), m_player(new QMediaPlayer(this)),
      m_video(new QVideoWidget(this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QFileInfo(movieFile).fileName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_video);
    m_player->setVideoOutput(m_video);
    m_player->setSource(QUrl::fromLocalFile(movieFile));
    connect(m_player, &QMediaPlayer::positionChanged, this, &VideoWindow::updateView);
}

void VideoWindow::viewMovie()
{
    if (isPlaying())
        m_player->pause();
    else
        m_player->play();
}

bool VideoWindow::isPlaying() const
{
    return m_player->playbackState() == QMediaPlayer::PlayingState;
}
