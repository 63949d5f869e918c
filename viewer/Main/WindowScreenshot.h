#pragma once
// Our start-up option "--screenshot <file>": once the clouds asked for (given on the command
// line, or named by a project given there) are converted and every view has drawn its last
// portion, it saves a picture of the main window to the file (written beside it and renamed
// over it), says where on standard output, and closes the window. A run that is not drawn
// within the time limit still saves what is there, and fails; so does a run whose loading
// has ended without every cloud asked for (a file missing, a folder, a file refused, a
// conversion failed, a cache found damaged that could not be built again), as soon as that is
// clear, naming each cloud not loaded and why where that is known, and a run given
// a file it could not open (one that is not there, a project that could not be loaded), at
// once. A view without point clouds waits for no portion: the picture shows what it holds
// (rasters, or nothing); so does a view that shows no cloud (mode None) or whose camera sees
// none of its points, once its feed has said so. A view that shows a surface model waits
// until the model of its area has been made and drawn; a model that could not be made ends
// the wait, and the run fails saying why. With the picture, standard output gives each open
// view's rectangle in it and where the window stands (placeLines). The views in the picture
// are as the window shows them (RenderingEngine::shownFrame). GUI thread only.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

class MainWindow;
class QMainWindow;

class WindowScreenshot : public QObject {
    Q_OBJECT
public:
    // `openFailures`: the files the command line named that could not be opened, in words.
    // The clouds waited for are those the project panel was asked for.
    WindowScreenshot(MainWindow& window, const QString& path, QStringList openFailures = {}, int timeoutMs = 300000);

    // True once the picture was saved after the views had drawn.
    bool succeeded() const { return m_succeeded; }
    // Whether the window shows what it was given: conversions done, every cloud ready and
    // shown, every view at the last portion of its latest request, every raster tile asked
    // for painted and drawn, every view's surface model made (or failed) for its area.
    static bool isDrawn(MainWindow& window, int expectedClouds);
    // What the window still waits for, in words (empty once it is drawn).
    static QString waitingFor(MainWindow& window, int expectedClouds);
    // Whether loading has ended short: no conversion waits or runs, yet fewer clouds are
    // ready than were given, or one given is not drawn (its cache could not be built).
    static bool hasFailedToLoad(MainWindow& window, int expectedClouds);
    // What the open views' loading layers (the surface model) could not make, one line each.
    static QStringList layerFailures(MainWindow& window);
    // Why `file` was not loaded, on one line that follows its name: its lines set apart by
    // ": ", and the file not named again where a line of it ends with the name.
    static QString reasonAfterName(const QString& why, const QString& file);
    // Where the window stands, said with the picture, one line each: the screen's space for
    // windows, the window's frame and its contents, and every floating dock's frame (as
    // "VexalViewer: <what> at x,y size wxh").
    static QString placeLines(QMainWindow& window);

private:
    enum class Outcome { Drawn, LayerFailed, TimedOut, LoadFailed, OpenFailed };
    void check();
    void saveAndClose(Outcome outcome);
    int expectedClouds() const;

    MainWindow& m_window;
    QString m_path;
    QStringList m_openFailures;
    int m_timeoutMs;
    int m_stableChecks = 0;
    int m_failedChecks = 0;
    qint64 m_nextReportMs = 30000;
    bool m_succeeded = false;
    QTimer m_timer;
    QElapsedTimer m_clock;
};
