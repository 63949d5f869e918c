// Cindrel: converts point clouds between LAS, text and the cube cache, from a command line
// or from the conversion project file the viewer writes. One pass on the main thread:
// parse, convert, exit. Warnings and errors go to standard error, the usage and LAS extremes
// to standard output, debug lines nowhere unless asked for; the exit code tells the caller
// how the run ended.
#include "cindrel/AppDirectory.h"
#include "cindrel/ArgsManager.h"
#include "cindrel/ExitCodes.h"
#include "cindrel/threadFactory.h"
#include "Common/Logging.h"
#include "Common/TempFilePool.h"
#include "las/InterruptCleanup.h"

#include <QCoreApplication>
#include <QDebug>

#include <cstdio>

namespace {

void toStandardError(QtMsgType, const QMessageLogContext&, const QString& message)
{
    const QByteArray line = message.toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: an interrupted run removes its temporary files.
    InterruptCleanup::install();
    std::fputs(" Velkor Cindrel\n"
               " -i listOfCloudsToConvert -o outputFile\n"
               "or -f projectFile.xml\n",
               stdout);
    std::fflush(stdout);
    qInstallMessageHandler(toStandardError);
    // What the cache builder and the readers say while they work (two lines per cube) is
    // for the log, not for the user: QT_LOGGING_RULES="vexal.*.debug=true" shows it.
    quietDebugLines();

    QCoreApplication app(argc, argv);
    cindrel::setAppDirectory(QCoreApplication::applicationDirPath() + QLatin1Char('/'));
    TempFilePool::raiseOpenFilesLimit();

    const ArgsManager args(argc, argv);
    if (!args.areArgsCorrect()) {
        if (args.problem().isEmpty())
            qWarning() << "arguments are incorrect";
        else
            qWarning().noquote() << "arguments are incorrect: " + args.problem();
        return cindrel::kExitBadArguments;
    }
    if (args.getInputFileNames().isEmpty()) {
        qWarning().noquote() << "ERROR: no input file is named; nothing is converted";
        return cindrel::kExitNoInputs;
    }

    auto* factory = new threadFactory(&app);
    const bool converted = factory->conversionNoThread(
        args.getOutputFileName(), args.getInputFileNames(), args.getInputCoordsEPSG(),
        args.getOutputCoordsEPSG(), args.getOutputFilesNameExtension(),
        args.getClassesToConvert());
    std::fflush(stdout);
    return converted ? cindrel::kExitOk : cindrel::kExitConversionFailed;
}
