// Olvenmark: the histogram program the viewer starts with a request file. For every file
// of the request it writes the histogram result named there, unless that result exists
// already; then it takes up the request file with the next number, when there is one.
// Exit code 0 when every result was written or present, 1 when the request cannot be read,
// 3 when a file failed.
#include "Common/LocalPath.h"
#include "fileio/InterruptCleanup.h"
#include "HistogramBuilder.h"
#include "HistogramRequest.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <exception>

int main(int argc, char** argv)
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    QCoreApplication app(argc, argv);
    NumberText::holdCLocale(); // Qt set the user's locale just now (NumberText.h says why)
    QTextStream err(stderr);
    if (argc != 2) {
        err << "usage: Olvenmark <request file>\n";
        return 1;
    }
    int exitCode = 0;
    // The request's name by its bytes: Qt's copy of the arguments loses a name of another encoding.
    for (QString request = LocalPath::fromBytes(argv[1]); !request.isEmpty() && LocalPath::exists(request);
         request = HistogramRequest::nextRequestPath(request)) {
        QList<SHistogramRequestFile> files;
        try {
            files = HistogramRequest::read(request);
        } catch (const std::exception& e) {
            err << e.what() << "\n";
            return 1;
        }
        for (const SHistogramRequestFile& f : files) {
            if (f.outputFile.isEmpty() || LocalPath::exists(f.outputFile))
                continue;
            try {
                QDir().mkpath(QFileInfo(f.outputFile).path());
                HistogramBuilder::write(f.outputFile, HistogramBuilder::compute(f.filePath, f.extent));
            } catch (const std::exception& e) {
                err << e.what() << "\n";
                exitCode = 3;
            }
        }
    }
    return exitCode;
}
