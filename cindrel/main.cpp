// Cindrel: converts point clouds between LAS, text and the cube cache, from a command line
// or from the conversion project file the viewer writes. One pass on the main thread:
// parse, convert, exit. Warnings and errors go to standard error, the usage and LAS extremes
// to standard output, debug lines nowhere unless asked for; the exit code tells the caller
// how the run ended.
#include "cindrel/AppDirectory.h"
#include "cindrel/ArgsManager.h"
#include "cindrel/ExitCodes.h"
#include "cindrel/threadFactory.h"
#include "Common/LocalPath.h"
#include "Common/Logging.h"
#include "Common/TempFilePool.h"
#include "fileio/InterruptCleanup.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QDebug>

#include <climits>
#include <cstdio>
#include <malloc.h>

namespace {

void toStandardError(QtMsgType, const QMessageLogContext&, const QString& message)
{
    // In the terminal's encoding, a name's own bytes as they are: the user reads the name given.
    const QByteArray line = LocalPath::forTerminal(message) + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

// Where the user of a refused run finds how the program is called: one line after the reason.
constexpr const char* kUsageHint = "Cindrel without arguments prints how it is called.";

void refuse(const QString& reason, bool usageShown)
{
    qWarning().noquote() << QStringLiteral("arguments are incorrect: ") + reason;
    if (!usageShown)
        qWarning().noquote() << kUsageHint;
}

void printUsage()
{
    std::fputs(" Velkor Cindrel\n"
               " -i listOfCloudsToConvert -o outputFile\n"
               "or -f projectFile.xml\n",
               stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: an interrupted run removes its temporary files.
    InterruptCleanup::install();
    // The conversion's blocks, chunks and cube buffers come and go by the thousand. Memory
    // freed is kept for the next of them rather than handed back to the system and faulted in
    // again page by page, which costs more than the conversion's own work on those bytes. The
    // peak stays the run's peak; the process ends with the run.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
    qInstallMessageHandler(toStandardError);
    // What the cache builder and the readers say while they work (two lines per cube) is
    // for the log, not for the user: QT_LOGGING_RULES="vexal.*.debug=true" shows it.
    quietDebugLines();

    QCoreApplication app(argc, argv);
    NumberText::holdCLocale(); // Qt set the user's locale just now (NumberText.h says why)
    cindrel::setAppDirectory(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    TempFilePool::raiseOpenFilesLimit();

    // A refused run says why once; the usage itself opens a run that converts, and a run
    // without arguments, which asks for it.
    const ArgsManager args(argc, argv);
    const bool askedForUsage = argc < 2;
    if (askedForUsage)
        printUsage();
    if (!args.areArgsCorrect()) {
        refuse(args.problem(), askedForUsage);
        return cindrel::kExitBadArguments;
    }
    if (args.getInputFileNames().isEmpty()) {
        qWarning().noquote() << "ERROR: no input file is named; nothing is converted";
        qWarning().noquote() << kUsageHint;
        return cindrel::kExitNoInputs;
    }

    auto* factory = new threadFactory(&app);
    // A pipe, a device or a folder named as an input or an output is refused before anything
    // is read or written: reading one would never end, and it is never written over.
    const QString unusable = factory->unusableFile(args.getOutputFileName(), args.getInputFileNames(),
                                                   args.getOutputFilesNameExtension());
    if (!unusable.isEmpty()) {
        refuse(unusable, false);
        return cindrel::kExitBadArguments;
    }
    printUsage();
    const bool converted = factory->conversionNoThread(
        args.getOutputFileName(), args.getInputFileNames(), args.getInputCoordsEPSG(),
        args.getOutputCoordsEPSG(), args.getOutputFilesNameExtension(),
        args.getClassesToConvert());
    std::fflush(stdout);
    return converted ? cindrel::kExitOk : cindrel::kExitConversionFailed;
}
