/*
 * Wraps QMediaPlayer so that seeks and play requests made too early still take effect. A seek is
 * remembered in d->wanted and repeated by a timer until the player reports a position near it, the
 * retries run out or an error comes; until then position() answers with the wanted value. A play
 * during loading is remembered in d->playWanted and carried out by onStatus once the media is
 * loaded. The first error of a file clears both and is passed on through failed().
 */
#include "Missions/Windows/VideoPlayer.h"

#include <QMediaPlayer>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>

#include <cstdlib>

namespace {
constexpr qint64 kSeekTolerance = 500; // ms: a reported position this near the wanted one has landed (it may play on)
constexpr int kSeekRetryInterval = 100; // ms
constexpr int kSeekRetries = 100;       // about ten seconds
} // namespace

struct QtVideoPlayer::Private {
    QMediaPlayer* player = nullptr;
    QPointer<QVideoWidget> video;
    QTimer retry;
    // -1 means no seek is under way; position() and seeking() go by this.
    qint64 wanted = -1;
    int retriesLeft = 0;
    // play() was asked for while the media loaded.
    bool playWanted = false;
    // The first error of a file is its reason; GStreamer follows it with a generic one.
    bool failureReported = false;
};

QtVideoPlayer::QtVideoPlayer(QObject* parent) : IVideoPlayer(parent), d(new Private)
{
    d->player = new QMediaPlayer(this);
    // Made without a parent, for the window that shows it to adopt. The QPointer turns null when
    // that window deletes it.
    d->video = new QVideoWidget();
    d->player->setVideoOutput(d->video.data());
    connect(d->player, &QMediaPlayer::hasVideoChanged, this, &IVideoPlayer::hasVideoChanged);
    connect(d->player, &QMediaPlayer::durationChanged, this, &IVideoPlayer::durationChanged);
    d->retry.setInterval(kSeekRetryInterval);
    connect(&d->retry, &QTimer::timeout, this, &QtVideoPlayer::retrySeek);
    connect(d->player, &QMediaPlayer::mediaStatusChanged, this,
            [this](QMediaPlayer::MediaStatus status) { onStatus(status); });
    connect(d->player, &QMediaPlayer::errorOccurred, this,
            [this](QMediaPlayer::Error error, const QString& text) { onError(error, text); });
    connect(d->player, &QMediaPlayer::positionChanged, this, [this](qint64 p) {
        // A seek to 10000 ms ends at a reported 10400 but goes on at 10600.
        if (d->wanted >= 0 && std::llabs(p - d->wanted) <= kSeekTolerance) {
            d->wanted = -1;
            d->retry.stop();
        }
    });
}

QtVideoPlayer::~QtVideoPlayer()
{
    d->retry.stop();
    // The widget lives in the window's layout; the window deletes it.
    delete d;
}

void QtVideoPlayer::setSource(const QString& file)
{
    // Reset before the player gets the file, so that a status or error reported during the call
    // counts for the new one.
    d->playWanted = false;
    d->failureReported = false;
    d->player->setSource(QUrl::fromLocalFile(file));
}

void QtVideoPlayer::play()
{
    if (d->player->mediaStatus() == QMediaPlayer::LoadingMedia) {
        d->playWanted = true;
        return;
    }
    d->playWanted = false;
    d->player->play();
}

void QtVideoPlayer::pause()
{
    // Without this a play still waiting for the load would start after the pause.
    d->playWanted = false;
    d->player->pause();
}

bool QtVideoPlayer::isPlaying() const
{
    // A play still waiting counts as playing, so callers see true right after asking.
    return d->playWanted || d->player->playbackState() == QMediaPlayer::PlayingState;
}

void QtVideoPlayer::onStatus(int status)
{
    // The first status other than loading ends the wait, but only LoadedMedia starts playback; a
    // file that turns out invalid just drops the request.
    if (!d->playWanted || status == QMediaPlayer::LoadingMedia)
        return;
    d->playWanted = false;
    if (status == QMediaPlayer::LoadedMedia)
        d->player->play();
}

void QtVideoPlayer::onError(int error, const QString& text)
{
    if (error == QMediaPlayer::NoError || d->failureReported)
        return;
    d->failureReported = true;
    d->playWanted = false;
    // Giving up the seek makes position() report the player's own position again.
    d->wanted = -1;
    d->retry.stop();
    QString reason = text.trimmed();
    if (reason.isEmpty()) {
        switch (error) {
        case QMediaPlayer::FormatError:
            reason = tr("the format is not supported");
            break;
        case QMediaPlayer::AccessDeniedError:
            reason = tr("access is denied");
            break;
        default:
            reason = tr("the file cannot be read");
            break;
        }
    }
    emit failed(reason);
}

void QtVideoPlayer::setPosition(qint64 ms)
{
    // Set before the player is asked, since it may report the new position during the call. The
    // seek is then already over, and the first timer tick only stops the timer. A newer seek
    // replaces a pending one and gets all its retries afresh.
    d->wanted = ms;
    d->retriesLeft = kSeekRetries;
    d->player->setPosition(ms);
    d->retry.start();
}

void QtVideoPlayer::retrySeek()
{
    // The count is tested before it is lowered: from 100, a hundred ticks may ask again and the
    // next one gives up.
    if (d->wanted < 0 || d->retriesLeft-- <= 0) {
        d->wanted = -1;
        d->retry.stop();
        return;
    }
    // Asks the player itself, as position() would return the wanted value and end every seek at
    // once.
    if (std::llabs(d->player->position() - d->wanted) <= kSeekTolerance) {
        d->wanted = -1;
        d->retry.stop();
        return;
    }
    d->player->setPosition(d->wanted);
}

qint64 QtVideoPlayer::position() const
{
    return d->wanted >= 0 ? d->wanted : d->player->position();
}

qint64 QtVideoPlayer::duration() const
{
    return d->player->duration();
}

QWidget* QtVideoPlayer::videoWidget()
{
    return d->video.data();
}

bool QtVideoPlayer::seeking() const
{
    return d->wanted >= 0;
}
