#pragma once
// Where a floating dock or a tool window of the main window opens, by one rule: where the user
// last had it when that place lies on the main window's own screen (or a screen of the same
// desktop beside it), else beside the work: right of the main window's frame where its screen
// has room, else inside its right or left edge, level with the top of its contents or below
// another tool window, where it leaves the centre of the views free and covers no other tool
// window.
// Either way the
// window's frame lies whole on that screen, and over the main window it lies between the menus
// and tool bars and the status line, its height cut to that room where it is taller. The
// place is kept in the user's settings under the window's key (group "FloatingWindows", or
// the four values "X", "Y", "W", "H" of a tool dialog's key of its own) when the window is
// hidden and when keepAll() is called (the main window closing, a project's window state
// about to be restored, the window deleted). A dock is placed only while it floats, and not
// while the user drags it out; one shown by a window state restored before the main window
// shows is placed again once the main window first shows. GUI thread only.
#include <QList>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

class FloatingWindowPlace : public QObject {
    Q_OBJECT
public:
    // How a place is kept: one rectangle under "FloatingWindows/<key>", or a tool dialog's four
    // integers "<key>/X", "/Y", "/W", "/H" (all zeros: never placed).
    enum class Kept { InGroup, AsFourValues };

    // What the rule needs of the main window, in global coordinates.
    struct Surroundings {
        QRect frame;            // the main window's frame
        int contentsTop = 0;    // the first row below its menus and tool bars
        int contentsBottom = 0; // the last row above its status line
        // The available geometry of the main window's screen first, then of the other screens
        // of its desktop (separate X screens share none: each starts at 0, 0).
        QList<QRect> screens;
        QRect views; // where the user works: a window opening beside the work leaves its centre free
        QList<QRect> others; // the frames of the other tool windows showing
        // The main window's tool bars, each with the rows its hidden tools open into below it
        // when it is cut short behind its "»": a window opening beside the work covers none.
        QList<QRect> toolBars;
    };

    // Places `window` (a QDockWidget or a top-level tool window) each time it is shown, beside
    // `anchor` (the main window) until the user has moved it; the object lives as a child of
    // `window`.
    static FloatingWindowPlace* install(QWidget* window, QWidget* anchor, const QString& key,
                                        Kept kept = Kept::InGroup);
    ~FloatingWindowPlace() override;

    // Where the window opens while the user has not placed it, instead of beside the frame (a
    // photo window's cell on its grid); fitted to the screen and clear of the menus like a
    // kept place. A null rectangle opens it beside the frame again.
    void setFirstPlace(const QRect& place) { m_first = place; }

    // Every live window's place into the settings (the main window closing).
    static void keepAll();
    // Runs `restore` (a window state being restored, which moves the floating docks to the
    // places it holds), then puts every window shown floating back where the user had it.
    static void keepThrough(const std::function<void()>& restore);

    // The frame a window opens in. `kept`: the frame it had (null when none); `size`: its
    // frame's size now, `minimum` the least it may be cut to.
    static QRect placeFor(const QRect& kept, const QSize& size, const QSize& minimum,
                          const Surroundings& around);
    // The main window's surroundings as the rule takes them.
    static Surroundings surroundingsOf(const QWidget* anchor);

    // `wanted` (a window's geometry, without the window manager's frame) moved by the rule
    // as a kept place: for a tool window placed in a cell of its own (a mission's photo
    // windows of the tree).
    static QRect clearOfMenus(const QRect& wanted, const QWidget* anchor);
    // The place a window of `size` opens at beside `anchor`'s frame when nothing is kept.
    static QRect besideFrame(const QSize& size, const QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FloatingWindowPlace(QWidget* window, QWidget* anchor, const QString& key, Kept kept);
    bool floating() const;
    // Places the window by the rule; `framed`: once more, now that the window manager has
    // framed it, its frame where the last placing put the frame it guessed.
    void apply(bool framed = false);
    void keepAboveAnchor();
    // Placed once more when the main window, not shown yet, first shows exposed.
    void placeAgainAtFirstShow();
    void mainWindowEvent(QObject* watched, QEvent* event);
    void keep();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_anchor;
    QString m_key;
    Kept m_form = Kept::InGroup;
    QRect m_last;        // the window's last place while it floated and showed
    QRect m_kept;        // the place the settings hold
    QRect m_first;       // where it opens while nothing is kept; null: beside the frame
    QRect m_wanted;          // the place the last placing started from; null: beside the work
    QRect m_placedFrame;     // where the last placing put the window's frame
    QMargins m_assumedFrame; // the window manager's frame the last placing took
    bool m_framing = false;  // placed, and the manager's frame not yet seen
    bool m_placing = false;
    QPointer<QWidget> m_mainShowing; // the main window whose first exposure places the window again
};
