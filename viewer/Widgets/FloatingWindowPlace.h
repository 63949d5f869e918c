#pragma once
// Where a floating dock or a tool window of the main window opens: where the user last had
// it, or, the first time (and when no screen shows that place any more), beside the main
// window's frame, level with the top of its contents: never over its menus and tool bars. The
// place is kept in the user's settings, group "FloatingWindows", under the window's key, when
// the window is hidden and when keepAll() is called (the main window closing, a project's
// window state about to be restored, the window deleted); a place kept on a larger screen is
// fitted to the screen it opens on. A dock is placed only while it floats. GUI thread only.
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

class FloatingWindowPlace : public QObject {
    Q_OBJECT
public:
    // Places `window` (a QDockWidget or a top-level tool window) each time it is shown, beside
    // `anchor` (the main window) until the user has moved it; the object lives as a child of
    // `window`.
    static FloatingWindowPlace* install(QWidget* window, QWidget* anchor, const QString& key);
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

    // The place a window of `size` opens at. `kept`: the place kept (null when none);
    // `anchorFrame`: the main window's frame, `contentsTop`: the global y of the top of its
    // contents (below menus and tool bars); `screens`: the available geometry of every screen.
    static QRect placeFor(const QRect& kept, const QSize& size, const QRect& anchorFrame, int contentsTop,
                          const QList<QRect>& screens);

    // `wanted` fitted to the screen that shows most of it and moved down clear of `anchor`'s
    // menus and tool bars where it lies over them: for a tool window placed by its own rule
    // (a mission's photo windows in their cells).
    static QRect clearOfMenus(const QRect& wanted, const QWidget* anchor);
    // The place a window of `size` opens at beside `anchor`'s frame when nothing is kept.
    static QRect besideFrame(const QSize& size, const QWidget* anchor);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FloatingWindowPlace(QWidget* window, QWidget* anchor, const QString& key);
    bool floating() const;
    void apply();
    void keepAboveAnchor();
    void keep();

    QPointer<QWidget> m_window;
    QPointer<QWidget> m_anchor;
    QString m_key;
    QRect m_last;        // the window's last place while it floated and showed
    QRect m_kept;        // the place the settings hold
    QRect m_first;       // where it opens while nothing is kept; null: beside the frame
    bool m_placing = false;
};
