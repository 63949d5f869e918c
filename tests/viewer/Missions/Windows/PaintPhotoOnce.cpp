// One photo painted in its window, in a process of its own, for the test of a window whose
// process can start no thread:
//     vx_paint_photo_once <photo>
// Prints whether a thread could start ("threads: none" or "threads: start") and the colour
// painted at the window's centre ("painted r g b"); exits 0 once the window is painted.
#include "Missions/Windows/PhotoWindow.h"

#include <QApplication>
#include <QTextStream>

#include <system_error>
#include <thread>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: vx_paint_photo_once <photo>\n";
        return 2;
    }
    QTextStream out(stdout);
    try {
        std::thread([] {}).join();
        out << "threads: start\n";
    } catch (const std::system_error&) {
        out << "threads: none\n";
    }
    out.flush();
    photowidget window;
    window.setPhotoFile(args[1]);
    window.resize(800, 600);
    const QImage shown = window.grab().toImage();
    const QColor centre = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    out << "painted " << centre.red() << ' ' << centre.green() << ' ' << centre.blue() << "\n";
    return 0;
}
