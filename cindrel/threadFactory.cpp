#include "cindrel/threadFactory.h"

#include "cindrel/asciiWriteWorker.h"
#include "cindrel/cacheWriter.h"
#include "cindrel/lasWriteWorker.h"

#include <QDebug>
#include <QFileInfo>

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
    return lasFormatList.contains(QFileInfo(name).suffix());
}

bool threadFactory::isAsciiFile(const QString& name) const
{
    return asciiFormatList.contains(QFileInfo(name).suffix());
}

bool threadFactory::isCacheFile(const QString& name) const
{
    return QFileInfo(name).suffix() == cacheFormat;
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
    const std::unique_ptr<writeWorker> writer(makeWriter(outputName));
    if (!writer)
        return {};
    if (outputName.contains(QLatin1Char('*')))
        writer->setOutputFilesNameExt(nameExtension);
    writer->prepare(outputName, inputNames, {});
    return writer->unusableFile();
}

bool threadFactory::conversionNoThread(const QString& outputName, const QStringList& inputNames,
                                       int inputEpsg, int outputEpsg,
                                       const QString& nameExtension, const QList<int>& classes)
{
    writeWorker* writer = makeWriter(outputName);
    if (!writer) {
        qWarning().noquote() << QStringLiteral("ERROR: %1: no output format has the suffix \"%2\"; "
                                               "nothing is converted")
                                    .arg(outputName, QFileInfo(outputName).suffix());
        return false;
    }
    if (inputEpsg != 0 && outputEpsg != 0
        && !writer->setCoordsTransformation(inputEpsg, outputEpsg))
        return false;
    if (outputName.contains(QLatin1Char('*')))
        writer->setOutputFilesNameExt(nameExtension);
    writer->prepare(outputName, inputNames, classes);
    if (!writer->checkOutputsAreNotInputs())
        return false;
    // Earlier outputs stay until their new content is complete: each writer replaces its
    // output as its last step, and a failed one leaves the earlier file as it was.
    writer->convert(outputName, inputNames, classes);
    if (!writer->hasFailed() && writer->pointsWritten() == 0)
        qWarning().noquote() << QStringLiteral("ERROR: %1: no point was written (no point read, "
                                               "or none passed the class filter)")
                                    .arg(outputName);
    return !writer->hasFailed() && writer->outputsWritten() > 0 && writer->pointsWritten() > 0;
}
