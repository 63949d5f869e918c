/*
 * Turns an output name into the writer for its suffix and carries one conversion through that
 * writer from set-up to verdict. Suffixes are compared, as cloudReader::suffixOf gives them, with
 * lists fixed in the constructor, and a name that matches none gets no writer. A conversion sets
 * the coordinate change and the name extension first, then prepares the inputs, checks them
 * against the outputs and only then converts; its result is judged from what the writer recorded.
 * The check for unusable files goes through the same preparation with a writer of its own and
 * converts nothing.
 */
#include "cindrel/threadFactory.h"

#include "cindrel/asciiWriteWorker.h"
#include "cindrel/cacheWriter.h"
#include "cindrel/cloudReader.h"
#include "cindrel/lasWriteWorker.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <memory>

threadFactory::threadFactory(QObject* parent)
    : QObject(parent)
    , lasFormatList{QStringLiteral("las"), QStringLiteral("laz")}
    , asciiFormatList{QStringLiteral("asc"), QStringLiteral("ascii"), QStringLiteral("pts"),
                      QStringLiteral("xyz"), QStringLiteral("txt")}
    , cacheFormat(QStringLiteral("cache"))
{
}

bool threadFactory::isLasFile(const QString& name) const
{
    return lasFormatList.contains(cloudReader::suffixOf(name));
}

bool threadFactory::isAsciiFile(const QString& name) const
{
    return asciiFormatList.contains(cloudReader::suffixOf(name));
}

bool threadFactory::isCacheFile(const QString& name) const
{
    return cloudReader::suffixOf(name) == cacheFormat;
}

writeWorker* threadFactory::makeWriter(const QString& outputName)
{
    if (isLasFile(outputName))
        return new lasWriteWorker(this);
    if (isAsciiFile(outputName))
        return new asciiWriteWorker(this);
    if (isCacheFile(outputName))
        return new cacheWriter(this);
    return nullptr;
}

QString threadFactory::unusableFile(const QString& outputName, const QStringList& inputNames,
                                   const QString& nameExtension)
{
    // This writer serves the check alone. It is a child of the factory, but deleting a QObject
    // also takes it off its parent's list, so the unique_ptr and the parent do not both delete it.
    const std::unique_ptr<writeWorker> writer(makeWriter(outputName));
    if (!writer)
        return {};
    // The extension has to be set before prepare(), which builds the output names to find inputs
    // that share one.
    if (outputName.contains(QLatin1Char('*')))
        writer->setOutputFilesNameExt(nameExtension);
    writer->prepare(outputName, inputNames, {});
    return writer->unusableFile();
}

bool threadFactory::conversionNoThread(const QString& outputName, const QStringList& inputNames,
                                       int inputEpsg, int outputEpsg,
                                       const QString& nameExtension, const QList<int>& classes)
{
    // The writer stays a child of this factory after the call and is released with it.
    writeWorker* writer = makeWriter(outputName);
    if (!writer) {
        qWarning().noquote() << QStringLiteral("ERROR: %1: no output format has the suffix \"%2\"; "
                                               "nothing is converted")
                                    .arg(outputName, QFileInfo(outputName).suffix());
        return false;
    }
    // A 0 on either side means no change of system: with 0 and 4326, x and y go through as read.
    if (inputEpsg != 0 && outputEpsg != 0
        && !writer->setCoordsTransformation(inputEpsg, outputEpsg))
        return false;
    if (outputName.contains(QLatin1Char('*')))
        writer->setOutputFilesNameExt(nameExtension);
    writer->prepare(outputName, inputNames, classes);
    if (!writer->checkOutputsAreNotInputs())
        return false;
    // A clash of output names marks the run as failed here, yet the inputs that were taken are
    // still converted below.
    writer->reportInputsNotTaken();
    // Earlier outputs stay until their new content is complete: each writer replaces its
    // output as its last step, and a failed one leaves the earlier file as it was.
    writer->convert(outputName, inputNames, classes);
    if (!writer->hasFailed() && writer->pointsWritten() == 0)
        qWarning().noquote() << QStringLiteral("ERROR: %1: no point was written (no point read, "
                                               "or none passed the class filter)")
                                    .arg(outputName);
    // A run of one output per input names, when not every output was written, what became
    // of each input: the caller (the viewer's export) tells the user which files it has.
    // "Written" is what the run put on disk: each output is one input's alone.
    const QStringList planned = writer->outputsPlanned();
    // Names are compared as plain strings, so a writer has to report an output done under the very
    // name outputsPlanned() gives.
    const QStringList& done = writer->outputsDone();
    const QStringList& taken = writer->inputs();
    const bool allDone = writer->inputsNotTaken().isEmpty()
                         && std::all_of(planned.begin(), planned.end(), [&](const QString& o) { return done.contains(o); });
    if (outputName.contains(QLatin1Char('*')) && !allDone) {
        QStringList written, notWritten;
        // For a "*" name, outputsPlanned() walks the same list as inputs(), so index i is the same
        // input in both. With three inputs of which two share an output, two are looked at here
        // and the third comes from inputsNotTaken(), giving "of 3".
        for (int i = 0; i < taken.size(); ++i) {
            const QString output = planned.value(i);
            if (done.contains(output))
                written << QStringLiteral("%1 (of %2)").arg(writer->filesWritten(output), taken.at(i));
            else
                notWritten << QStringLiteral("%1 (of %2)").arg(output, taken.at(i));
        }
        for (const QStringList& clash : writer->inputsNotTaken())
            notWritten << QStringLiteral("%1 (of %2, whose output is that of %3)")
                              .arg(writer->getOutFileName(clash.at(0), outputName), clash.at(0), clash.at(1));
        qWarning().noquote()
            << QStringLiteral("ERROR: %1 of %2 output(s) not written: %3; written: %4")
                   .arg(notWritten.size())
                   .arg(taken.size() + writer->inputsNotTaken().size())
                   .arg(notWritten.join(QStringLiteral(", ")),
                        written.isEmpty() ? QStringLiteral("none") : written.join(QStringLiteral(", ")));
    }
    // An output without points gives only a warning in keepOutput() and leaves hasFailed() false,
    // so the list of outputs and the counts are tested as well.
    return !writer->hasFailed() && allDone && writer->outputsWritten() > 0 && writer->pointsWritten() > 0;
}
