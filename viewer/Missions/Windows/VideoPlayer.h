#pragma once
// What a video window asks of a player: a file, play and pause, seeks, the playing
// position and the duration in milliseconds, the widget that shows the frames, whether
// the file holds video, and why it cannot be played. QtVideoPlayer plays with Qt
// Multimedia; tests hand a fake clock. GUI thread only.
#include <QObject>
#include <QString>

class QWidget;

class IVideoPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void setSource(const QString& file) = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual bool isPlaying() const = 0;
    // A seek; the position reads the wanted one until the player has reached it.
    virtual void setPosition(qint64 ms) = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    // The frames; owned by the player, parented by the window that shows it.
    virtual QWidget* videoWidget() = 0;

signals:
    void hasVideoChanged(bool hasVideo);
    void durationChanged(qint64 ms);
    // The file cannot be played; `reason` in the player's words, never empty. Once a file.
    void failed(const QString& reason);
};

// Qt Multimedia's player. A seek made while the media is only loaded, or just after a
// pause, is dropped by the GStreamer back end: the wanted position is asked for again until
// the player reports it. A play asked for while the file is still being opened waits until
// it has loaded: the GStreamer back end (Qt 6.4) swaps its video sink when the frames widget
// is first shown, and a pipeline already bound for playing then never prerolls the new sink
// and stays paused for good, reporting a playing state at position 0.
class QtVideoPlayer : public IVideoPlayer {
    Q_OBJECT
public:
    explicit QtVideoPlayer(QObject* parent = nullptr);
    ~QtVideoPlayer() override;
    void setSource(const QString& file) override;
    void play() override;
    void pause() override;
    bool isPlaying() const override;
    void setPosition(qint64 ms) override;
    qint64 position() const override;
    qint64 duration() const override;
    QWidget* videoWidget() override;
    // A seek not yet reported by the player.
    bool seeking() const;

private:
    void retrySeek();
    void onStatus(int status);
    void onError(int error, const QString& text);
    struct Private;
    Private* d;
};
