#include "Widgets/FloatingWindowPlace.h"

#include "Common/StartupFile.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {

const QString kGroup = QStringLiteral("FloatingWindows");
bool g_restoring = false; // a window state is being restored: its moves are not the user's

QList<QPointer<FloatingWindowPlace>>& live()
{
    static QList<QPointer<FloatingWindowPlace>> places;
    return places;
}

// The rectangle moved and cut so that it lies inside `room`.
QRect fitted(QRect r, const QRect& room)
{
    r.setSize(r.size().boundedTo(room.size()));
    r.moveTo(std::clamp(r.x(), room.left(), std::max(room.left(), room.right() + 1 - r.width())),
             std::clamp(r.y(), room.top(), std::max(room.top(), room.bottom() + 1 - r.height())));
    return r;
}

QList<QRect> availableScreens()
{
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->availableGeometry();
    return screens;
}

// The global y of the top of the anchor's contents: below its menus and tool bars.
int contentsTopOf(const QWidget* anchor)
{
    if (const auto* main = qobject_cast<const QMainWindow*>(anchor); main && main->centralWidget())
        return main->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    return anchor ? anchor->frameGeometry().top() : 0;
}

// The screen that shows most of `r`; null when none does.
const QRect* screenShowing(const QRect& r, const QList<QRect>& screens)
{
    const QRect* best = nullptr;
    long long bestArea = 0;
    for (const QRect& s : screens) {
        const QRect common = s.intersected(r);
        const long long area = common.isValid() ? (long long)common.width() * common.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = &s;
        }
    }
    return best;
}

// Moved down to `contentsTop` where it lies over the band of menus and tool bars above it.
QRect belowMenus(QRect r, const QRect& anchorFrame, int contentsTop)
{
    const QRect band(anchorFrame.left(), anchorFrame.top(), anchorFrame.width(), contentsTop - anchorFrame.top());
    if (band.isValid() && r.intersects(band))
        r.moveTop(contentsTop);
    return r;
}

} // namespace

FloatingWindowPlace* FloatingWindowPlace::install(QWidget* window, QWidget* anchor, const QString& key)
{
    auto* place = new FloatingWindowPlace(window, anchor, key);
    window->installEventFilter(place);
    live().removeAll(nullptr);
    live() << place;
    return place;
}

FloatingWindowPlace::FloatingWindowPlace(QWidget* window, QWidget* anchor, const QString& key)
    : QObject(window), m_window(window), m_anchor(anchor), m_key(key)
{
    const QSettings settings = StartupFile::userSettings();
    m_last = m_kept = settings.value(kGroup + QLatin1Char('/') + key).toRect();
}

// A window deleted while it showed (a mission's photo windows closed with their list) keeps
// the place it had.
FloatingWindowPlace::~FloatingWindowPlace()
{
    keep();
}

void FloatingWindowPlace::keepAll()
{
    for (const QPointer<FloatingWindowPlace>& place : std::as_const(live()))
        if (place)
            place->keep();
}

void FloatingWindowPlace::keepThrough(const std::function<void()>& restore)
{
    keepAll();
    g_restoring = true;
    restore();
    g_restoring = false;
    for (const QPointer<FloatingWindowPlace>& place : std::as_const(live()))
        if (place && place->m_window && place->m_window->isVisible() && place->floating())
            place->apply();
}

QRect FloatingWindowPlace::placeFor(const QRect& kept, const QSize& size, const QRect& anchorFrame, int contentsTop,
                                    const QList<QRect>& screens)
{
    if (screens.isEmpty())
        return kept.isValid() ? kept : QRect(anchorFrame.topRight() + QPoint(1, 0), size);
    // Where the user had it, on the screen that shows most of it, clear of the menus.
    if (kept.isValid())
        if (const QRect* screen = screenShowing(kept, screens))
            return fitted(belowMenus(fitted(kept, *screen), anchorFrame, contentsTop), *screen);
    // Beside the frame on the right where the screen has room, else inside the window's right
    // edge; level with the top of its contents either way.
    const QPoint centre = anchorFrame.center();
    const QRect screen = *std::min_element(screens.begin(), screens.end(), [&](const QRect& a, const QRect& b) {
        const auto distance = [&](const QRect& s) {
            return s.contains(centre) ? 0 : (s.center() - centre).manhattanLength();
        };
        return distance(a) < distance(b);
    });
    const QSize inScreen = size.boundedTo(screen.size());
    int x = anchorFrame.right() + 1;
    if (x + inScreen.width() - 1 > screen.right())
        x = anchorFrame.right() + 1 - inScreen.width();
    return fitted(QRect(QPoint(x, std::max(contentsTop, anchorFrame.top())), inScreen), screen);
}

bool FloatingWindowPlace::floating() const
{
    if (const auto* dock = qobject_cast<const QDockWidget*>(m_window.data()))
        return dock->isFloating();
    return m_window && m_window->isWindow();
}

QRect FloatingWindowPlace::clearOfMenus(const QRect& wanted, const QWidget* anchor)
{
    const QList<QRect> screens = availableScreens();
    const QRect* screen = screenShowing(wanted, screens);
    if (!screen || !anchor)
        return wanted;
    return fitted(belowMenus(fitted(wanted, *screen), anchor->frameGeometry(), contentsTopOf(anchor)), *screen);
}

QRect FloatingWindowPlace::besideFrame(const QSize& size, const QWidget* anchor)
{
    return placeFor(QRect(), size, anchor ? anchor->frameGeometry() : QRect(), contentsTopOf(anchor),
                    availableScreens());
}

void FloatingWindowPlace::apply()
{
    if (!m_window)
        return;
    const QRect frame = m_anchor ? m_anchor->frameGeometry() : QRect();
    const QRect wanted = m_last.isValid() ? m_last : m_first;
    const QRect place = placeFor(wanted, m_window->size(), frame, contentsTopOf(m_anchor), availableScreens());
    m_placing = true;
    m_window->setGeometry(place);
    m_placing = false;
    m_last = m_window->geometry();
}

// The window manager keeps a window above the one it is transient for. A window made before
// the main window had its own (a dock built floating in the main window's constructor) has
// none, and the window system names the application instead, which a manager may leave under
// the main window at the first click there. Set before the window is mapped.
void FloatingWindowPlace::keepAboveAnchor()
{
    QWindow* handle = m_window->windowHandle();
    QWindow* anchor = m_anchor ? m_anchor->window()->windowHandle() : nullptr;
    if (handle && anchor && handle != anchor && handle->transientParent() != anchor)
        handle->setTransientParent(anchor);
}

void FloatingWindowPlace::keep()
{
    if (!m_last.isValid() || m_last == m_kept)
        return;
    if (StartupFile::writeUserSettings(
            [&](QSettings& settings) { settings.setValue(kGroup + QLatin1Char('/') + m_key, m_last); }))
        m_kept = m_last;
}

bool FloatingWindowPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || m_placing || g_restoring)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (floating()) {
            keepAboveAnchor();
            apply();
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        if (m_window->isVisible() && floating())
            m_last = m_window->geometry();
        break;
    case QEvent::Hide:
        if (floating())
            keep();
        break;
    default:
        break;
    }
    return false;
}
