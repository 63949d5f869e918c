#include "Widgets/FloatingWindowPlace.h"

#include "Common/StartupFile.h"
#include "fileio/NumberText.h"

#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QList>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QToolBar>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("FloatingWindows");
bool g_restoring = false; // a window state is being restored: its moves are not the user's
QMargins g_toolFrame;      // the frame the window manager last put around one of these windows

QList<QPointer<FloatingWindowPlace>>& live()
{
    static QList<QPointer<FloatingWindowPlace>> places;
    return places;
}

// The rectangle moved and cut so that it lies inside `room`, cut no smaller than `minimum`
// (a window that cannot be cut so far keeps its top-left corner in the room).
QRect fitted(QRect r, const QRect& room, const QSize& minimum = QSize(0, 0))
{
    r.setSize(r.size().boundedTo(room.size()).expandedTo(minimum.boundedTo(r.size())));
    r.moveTo(std::clamp(r.x(), room.left(), std::max(room.left(), room.right() + 1 - r.width())),
             std::clamp(r.y(), room.top(), std::max(room.top(), room.bottom() + 1 - r.height())));
    return r;
}

// The screen of `r` among `screens` that shows most of it; null when none does.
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

// `r` whole on `screen`; where it then lies over the main window's frame, between the menus
// and tool bars and the status line, its height cut to that room.
QRect inRoom(const QRect& r, const QSize& minimum, const QRect& screen,
             const FloatingWindowPlace::Surroundings& around)
{
    QRect place = fitted(r, screen, minimum);
    if (!place.intersects(around.frame))
        return place;
    const int top = std::max(screen.top(), around.contentsTop);
    const int bottom = std::min(screen.bottom(), around.contentsBottom);
    if (bottom < top)
        return place;
    // The room first, then the screen: a window whose least height the room cannot hold keeps
    // its top below the menus unless that would take it past the screen's bottom.
    const QRect room(screen.left(), top, screen.width(), bottom - top + 1);
    return fitted(fitted(place, room, minimum), screen, minimum);
}

// The main window `anchor` belongs to: a floating dock is a window of its own, yet still a
// child of the main window.
const QWidget* mainWindowOf(const QWidget* anchor)
{
    while (anchor && anchor->parentWidget())
        anchor = anchor->parentWidget();
    return anchor;
}

// The window manager's frame around `window`: its own once framed, else (with `anchor`) the
// one it last put around a tool window, else the main window's; none around a window that
// draws its own title (a floating dock on X11, where Qt makes it frameless). Asked of the
// window system: a widget learns of its frame only as it is moved.
QMargins frameMargins(const QWidget* window, const QWidget* anchor)
{
    if (window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const auto of = [](const QWidget* w) {
        const QWindow* handle = w->windowHandle();
        return handle ? handle->frameMargins() : QMargins();
    };
    const QMargins own = of(window);
    if (!own.isNull() || !anchor)
        return own;
    const QWidget* main = mainWindowOf(anchor);
    return !g_toolFrame.isNull() || !main ? g_toolFrame : of(main);
}

// Each tool bar of the window where it shows, and, for one cut short behind its "»", the rows
// its hidden tools open into below it when the "»" is clicked (as wide as the bar, one row for
// each further bar's width its tools need in one line).
QList<QRect> toolBarRows(const QMainWindow& window)
{
    QList<QRect> rows;
    for (const QToolBar* bar : window.findChildren<QToolBar*>()) {
        if (!bar->isVisible() || bar->isFloating() || bar->parentWidget() != &window)
            continue;
        QRect shown(bar->mapToGlobal(QPoint(0, 0)), bar->size());
        const QWidget* more = bar->findChild<QWidget*>(QStringLiteral("qt_toolbar_ext_button"));
        if (more && more->isVisible() && bar->orientation() == Qt::Horizontal && bar->width() > 0) {
            const int lines = (bar->sizeHint().width() + bar->width() - 1) / bar->width();
            shown.setHeight(bar->height() * std::max(2, lines));
        }
        rows << shown;
    }
    return rows;
}

} // namespace

FloatingWindowPlace* FloatingWindowPlace::install(QWidget* window, QWidget* anchor, const QString& key, Kept kept)
{
    auto* place = new FloatingWindowPlace(window, anchor, key, kept);
    window->installEventFilter(place);
    live().removeAll(nullptr);
    live() << place;
    return place;
}

FloatingWindowPlace::FloatingWindowPlace(QWidget* window, QWidget* anchor, const QString& key, Kept kept)
    : QObject(window), m_window(window), m_anchor(anchor), m_key(key), m_form(kept)
{
    const QSettings settings = StartupFile::userSettings();
    if (m_form == Kept::InGroup) {
        m_last = m_kept = settings.value(kGroup + QLatin1Char('/') + key).toRect();
    } else {
        // A kept place is four whole numbers; one missing or that is no number (a garbled
        // settings file) keeps no place, never a place at 0.
        const auto value = [&](const char* name) {
            const QString text = settings.value(key + QLatin1Char('/') + QLatin1String(name)).toString();
            return NumberText::wholeNumber(text.toStdString(), -1000000, 1000000);
        };
        const auto x = value("X"), y = value("Y"), w = value("W"), h = value("H");
        const QRect r = x && y && w && h ? QRect(int(*x), int(*y), int(*w), int(*h)) : QRect();
        m_last = m_kept = r.isValid() ? r : QRect();
    }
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
        if (place && place->m_window && place->m_window->isVisible() && place->floating()) {
            // A window the user never placed keeps the state's place, brought under the rule.
            if (!place->m_last.isValid())
                place->m_last = place->m_window->geometry();
            place->apply();
            place->placeAgainAtFirstShow();
        }
}

// A state restored as the main window is built (the program starting) places the docks on the
// screen alone: where the menus, the tool bars and the status line lie is known once the main
// window shows, framed and at its size (maximised or not) as its first exposure finds it.
void FloatingWindowPlace::placeAgainAtFirstShow()
{
    auto* main = const_cast<QWidget*>(mainWindowOf(m_anchor));
    if (!main || main->isVisible() || main == m_window)
        return;
    m_mainShowing = main;
    main->installEventFilter(this);
}

void FloatingWindowPlace::mainWindowEvent(QObject* watched, QEvent* event)
{
    if (watched == m_mainShowing && event->type() == QEvent::Show) {
        if (QWindow* handle = m_mainShowing->windowHandle()) {
            handle->removeEventFilter(this);
            handle->installEventFilter(this);
        }
        return;
    }
    QWindow* handle = m_mainShowing->windowHandle();
    if (watched != handle || event->type() != QEvent::Expose || !handle->isExposed())
        return;
    m_mainShowing->removeEventFilter(this);
    handle->removeEventFilter(this);
    m_mainShowing = nullptr;
    if (!m_window->isVisible() || !floating())
        return;
    // From the place the restoring started from (the user's), not the one fitted to the screen.
    if (m_wanted.isValid())
        m_last = m_wanted;
    keepAboveAnchor();
    apply();
}

QRect FloatingWindowPlace::placeFor(const QRect& kept, const QSize& size, const QSize& minimum,
                                    const Surroundings& around)
{
    if (around.screens.isEmpty())
        return kept.isValid() ? kept : QRect(around.frame.topRight() + QPoint(1, 0), size);
    // Where the user had it, on the screen of the main window's desktop that shows most of it.
    if (kept.isValid())
        if (const QRect* screen = screenShowing(kept, around.screens))
            return inRoom(kept, minimum, *screen, around);
    // Beside the work, on the main window's own screen: right of the frame where the screen
    // has room, else left of it, else inside the window's right or left edge; level with the
    // top of the contents, or below another tool window or a tool bar's row showing there: the
    // first (beside before inside, right before left, higher before lower) that leaves the
    // centre of the views free and covers no other tool window and no tool bar; where none
    // does, leaving the centre free comes first.
    const QRect& screen = around.screens.first();
    const int width = std::min(size.width(), screen.width());
    QList<int> lefts;
    if (around.frame.right() + width <= screen.right())
        lefts << around.frame.right() + 1;
    if (around.frame.left() - width >= screen.left())
        lefts << around.frame.left() - width;
    lefts << around.frame.right() + 1 - width << around.frame.left();
    QList<int> tops = {std::max(around.contentsTop, around.frame.top())};
    for (const QRect& other : around.others)
        tops << other.bottom() + 1;
    for (const QRect& bar : around.toolBars)
        if (bar.bottom() + 1 > tops.first())
            tops << bar.bottom() + 1;
    QRect best;
    std::pair<bool, bool> bestScore;
    for (const int left : std::as_const(lefts))
        for (const int top : std::as_const(tops)) {
            const QRect place = inRoom(QRect(QPoint(left, top), size), minimum, screen, around);
            const bool overCentre = !around.views.isEmpty() && place.contains(around.views.center());
            const auto covers = [&](const QRect& other) { return place.intersects(other); };
            const bool overOther = std::any_of(around.others.begin(), around.others.end(), covers)
                                   || std::any_of(around.toolBars.begin(), around.toolBars.end(), covers);
            const std::pair<bool, bool> score(overCentre, overOther);
            if (best.isNull() || score < bestScore) {
                best = place;
                bestScore = score;
            }
        }
    return best;
}

FloatingWindowPlace::Surroundings FloatingWindowPlace::surroundingsOf(const QWidget* anchor)
{
    Surroundings around;
    const QWidget* main = mainWindowOf(anchor);
    const QScreen* own = main ? main->screen() : QGuiApplication::primaryScreen();
    if (own) {
        around.screens << own->availableGeometry();
        for (const QScreen* s : own->virtualSiblings())
            if (s != own)
                around.screens << s->availableGeometry();
    }
    // A main window not shown yet (a state restored as it is built) has no place of its own:
    // the screen alone bounds the window.
    if (!main || !main->isVisible())
        return around;
    around.frame = main->frameGeometry();
    around.contentsTop = around.frame.top();
    around.contentsBottom = around.frame.bottom();
    if (const auto* window = qobject_cast<const QMainWindow*>(main); window && window->centralWidget()) {
        const QWidget* contents = window->centralWidget();
        around.contentsTop = contents->mapToGlobal(QPoint(0, 0)).y();
        around.contentsBottom = contents->mapToGlobal(QPoint(0, contents->height() - 1)).y();
        around.views = QRect(contents->mapToGlobal(QPoint(0, 0)), contents->size());
        around.toolBars = toolBarRows(*window);
    }
    return around;
}

bool FloatingWindowPlace::floating() const
{
    if (const auto* dock = qobject_cast<const QDockWidget*>(m_window.data()))
        return dock->isFloating();
    return m_window && m_window->isWindow();
}

QRect FloatingWindowPlace::clearOfMenus(const QRect& wanted, const QWidget* anchor)
{
    const Surroundings around = surroundingsOf(anchor);
    const QRect* screen = screenShowing(wanted, around.screens);
    if (!screen || !anchor)
        return wanted;
    return inRoom(wanted, QSize(0, 0), *screen, around);
}

QRect FloatingWindowPlace::besideFrame(const QSize& size, const QWidget* anchor)
{
    return placeFor(QRect(), size, size, surroundingsOf(anchor));
}

void FloatingWindowPlace::apply(bool framed)
{
    if (!m_window)
        return;
    // The rule places the frame the window manager puts around the window: its title bar too
    // stays clear of the menus and on the screen. Framed now, a place the user had is taken
    // again with the real frame, and a frame put beside the work stays where the rule put it,
    // as large as the window and its frame are.
    const QMargins margins = frameMargins(m_window, m_anchor);
    if (!framed)
        m_wanted = m_last.isValid() ? m_last : m_first;
    const QRect wanted = m_wanted.isValid() ? m_wanted + margins
                         : framed           ? QRect(m_placedFrame.topLeft(), m_window->size().grownBy(margins))
                                            : QRect();
    Surroundings around = surroundingsOf(m_anchor);
    for (const QPointer<FloatingWindowPlace>& other : std::as_const(live()))
        if (other && other != this && other->m_window && other->m_window->isVisible() && other->floating())
            around.others << other->m_window->geometry() + frameMargins(other->m_window, nullptr);
    const QRect frame = placeFor(wanted, m_window->size().grownBy(margins), m_window->minimumSize().grownBy(margins),
                                 around);
    m_placing = true;
    m_window->setGeometry(frame - margins);
    m_placing = false;
    m_last = m_window->geometry();
    m_placedFrame = frame;
    m_assumedFrame = margins;
    m_framing = !framed;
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
    const QRect last = m_last;
    if (StartupFile::writeUserSettings([&](QSettings& settings) {
            if (m_form == Kept::InGroup) {
                settings.setValue(kGroup + QLatin1Char('/') + m_key, last);
                return;
            }
            settings.setValue(m_key + QStringLiteral("/X"), last.x());
            settings.setValue(m_key + QStringLiteral("/Y"), last.y());
            settings.setValue(m_key + QStringLiteral("/W"), last.width());
            settings.setValue(m_key + QStringLiteral("/H"), last.height());
        }))
        m_kept = m_last;
}

bool FloatingWindowPlace::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window || m_placing || g_restoring)
        return false;
    if (m_mainShowing && watched != m_window && watched != m_window->windowHandle()) {
        mainWindowEvent(watched, event);
        return false;
    }
    // A window placed before the manager framed it was placed with a frame guessed: once it
    // shows framed (as the window system exposes it, or moves it), placed again with its own.
    const bool handleEvent = watched == m_window->windowHandle() && watched != m_window;
    const QEvent::Type type = event->type();
    const bool framingSign = handleEvent ? type == QEvent::Expose
                                         : watched == m_window && (type == QEvent::Move || type == QEvent::Resize);
    if (m_framing && framingSign && m_window->isVisible() && floating())
        if (const QMargins framed = frameMargins(m_window, nullptr); !framed.isNull()) {
            g_toolFrame = framed;
            m_framing = false;
            if (framed != m_assumedFrame) {
                apply(true);
                return false;
            }
        }
    if (handleEvent)
        return false;
    if (watched != m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        // A dock the user drags out of the window is where the user's mouse puts it.
        if (floating()
            && !(qobject_cast<QDockWidget*>(m_window.data()) && QGuiApplication::mouseButtons() != Qt::NoButton)) {
            keepAboveAnchor();
            apply();
            if (QWindow* handle = m_window->windowHandle()) {
                handle->removeEventFilter(this);
                handle->installEventFilter(this);
            }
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
