#include "Main/SavedWindowPlace.h"

#include <QDataStream>

namespace {

// The record's opening and its latest form (Qt 6: the frame, the normal place, the screen's
// number, maximised, full screen, the screen's width, the window's place).
constexpr quint32 kMagic = 0x1D9D0CB;
constexpr quint16 kLatestMajorVersion = 3;
// Far beyond any desktop, and small enough that a rect's width and height are exact.
constexpr int kFarthest = 1 << 20;

bool withinReach(const QRect& r)
{
    for (const int c : {r.left(), r.top(), r.right(), r.bottom()})
        if (c < -kFarthest || c > kFarthest)
            return false;
    return true;
}

} // namespace

std::optional<SavedWindowPlace> SavedWindowPlace::read(const QByteArray& bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_0);
    quint32 magic = 0;
    quint16 major = 0, minor = 0;
    in >> magic >> major >> minor;
    if (in.status() != QDataStream::Ok || magic != kMagic || major < 1 || major > kLatestMajorVersion)
        return std::nullopt;
    QRect frame, normal, shown;
    qint32 screen = 0, screenWidth = 0;
    quint8 maximised = 0, fullScreen = 0;
    in >> frame >> normal >> screen >> maximised >> fullScreen;
    if (major > 1)
        in >> screenWidth;
    if (major > 2)
        in >> shown;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    // A window that was never shown normal records no normal place: its own, else its frame's.
    for (const QRect& place : {normal, shown, frame})
        if (place.isValid())
            return withinReach(place) ? std::optional(SavedWindowPlace{place, maximised != 0 || fullScreen != 0})
                                      : std::nullopt;
    return std::nullopt;
}
