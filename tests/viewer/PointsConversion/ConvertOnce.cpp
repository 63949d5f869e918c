// One conversion job in a process of its own, as one viewer runs it, for the tests of
// several processes converting into one cache:
//     vx_convert_once <LAS source> <cache base>
// Prints "converted" or "error: <text>" and exits 0 when the cache is there to use.
#include "PointsConversion/CloudFileConverter.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    NumberText::holdCLocale(); // as the viewer holds it
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: vx_convert_once <LAS source> <cache base>\n";
        return 2;
    }
    CloudFileConverter job;
    job.setSource(etLAS, args[1], args[2]);
    SConversionSettings settings;
    settings.lowDiskSpaceGB = 0;
    job.setSettings(settings);
    bool converted = false;
    QObject::connect(&job, &CloudFileConverter::converted, [&] { converted = true; });
    QObject::connect(&job, &CloudFileConverter::error,
                     [](const QString& text) { QTextStream(stdout) << "error: " << text << "\n"; });
    job.run(); // in this thread: the signals arrive at once
    if (converted)
        QTextStream(stdout) << "converted\n";
    return converted ? 0 : 1;
}
