#include "cindrel/lasWriteWorker.h"

#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "las/LasWriter.h"

#include <QDebug>
#include <QFile>

#include <cmath>
#include <cstdio>
#include <exception>
#include <limits>

namespace {

constexpr int kBlockSize = 1024;
constexpr double kMaxRaw = 2147483647.0;

void printOut(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// The integer part of v, truncated toward zero, as decimal text.
QByteArray integerPart(double v)
{
    const double t = std::trunc(v);
    if (std::fabs(t) < 9.0e18)
        return QByteArray::number(static_cast<qlonglong>(t));
    return QByteArray::number(t, 'f', 0);
}

bool fitsRaw(double coordinate, double offset, double scale)
{
    const double raw = std::nearbyint((coordinate - offset) / scale);
    return raw >= -kMaxRaw - 1.0 && raw <= kMaxRaw; // false for NaN too
}

} // namespace

struct lasWriteWorker::Output {
    QString name;
    QStringList inputs;
    LasScaling scaling;
    std::unique_ptr<LasWriter> writer;
    std::vector<LasPoint> points;
    qint64 count = 0;
    bool failed = false;
};

lasWriteWorker::lasWriteWorker(QObject* parent) : writeWorker(parent) {}

lasWriteWorker::~lasWriteWorker() = default;

LasScaling lasWriteWorker::scalingFor(const double min[3], const double max[3], bool degrees)
{
    LasScaling s;
    for (int a = 0; a < 3; ++a) {
        const bool angular = degrees && a < 2;
        const double unit = angular ? 1.0 : 1000.0;
        double scale = angular ? 1e-7 : 0.01;
        double offset = 0.0;
        if (std::isfinite(min[a]) && std::isfinite(max[a]) && min[a] <= max[a]
            && std::fabs(min[a]) < 1e300 && std::fabs(max[a]) < 1e300) {
            offset = std::floor(min[a] / unit) * unit;
            while ((max[a] - offset) / scale > kMaxRaw)
                scale *= 10.0;
        }
        s.scale[a] = scale;
        s.offset[a] = offset;
    }
    return s;
}

bool lasWriteWorker::openOutput(Output& out)
{
    double mx[3];
    double mn[3];
    for (int a = 0; a < 3; ++a) {
        mx[a] = std::numeric_limits<double>::lowest();
        mn[a] = std::numeric_limits<double>::max();
    }
    for (const QString& input : out.inputs) {
        cloudReader* reader = factory->getReader(input);
        if (!reader)
            continue;
        // An input that cannot be opened adds no extremes; its point pass reports it.
        const bool opened = reader->openFile(input);
        QVector<double> values;
        if (opened) {
            reader->prepareMinMax();
            reader->getMinMax(values);
        }
        reader->closeFile();
        delete reader;
        if (!opened)
            continue;
        qDebug() << values.size();
        if (values.size() < 6) {
            qDebug() << "bad vector";
            reportHeaderError(outFileName);
            reportHeaderError(out.name);
            return false;
        }
        for (int a = 0; a < 3; ++a) {
            mx[a] = std::max(mx[a], values[a]);
            mn[a] = std::min(mn[a], values[3 + a]);
        }
        qDebug() << "las writer minmax:" << mx[0] << mx[1] << mx[2] << mn[0] << mn[1] << mn[2];
    }

    const bool haveExtremes = mn[0] <= mx[0];
    if (haveExtremes) {
        convertCoordsIfNeeded(mx[0], mx[1]);
        convertCoordsIfNeeded(mn[0], mn[1]);
    }
    printOut("max:" + integerPart(mx[0]) + ' ' + integerPart(mx[1]) + ' ' + integerPart(mx[2])
             + " \n");
    printOut("min:" + integerPart(mn[0]) + ' ' + integerPart(mn[1]) + ' ' + integerPart(mn[2])
             + " \n");
    printOut("writing header completed\n");

    // A change of system may turn the corners around; the scaling needs the lower values.
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(mn[a], mx[a]);
        hi[a] = std::max(mn[a], mx[a]);
    }
    bool degrees = false;
    if (m_geographicOutput)
        degrees = *m_geographicOutput;
    else if (haveExtremes) // no change of system: coordinates that can only be degrees
        degrees = lo[0] >= -180.0 && hi[0] <= 180.0 && lo[1] >= -90.0 && hi[1] <= 90.0;
    out.scaling = haveExtremes ? scalingFor(lo, hi, degrees) : LasScaling{};

    try {
        LasHeader header = LasWriter::newHeader(2, 3, out.scaling);
        header.setGeneratingSoftware("Cindrel");
        out.writer = std::make_unique<LasWriter>(QFile::encodeName(out.name).toStdString(),
                                                 std::move(header));
    } catch (const std::exception& e) {
        qWarning().noquote() << e.what();
        out.writer.reset();
        return false;
    }
    out.count = 0;
    return true;
}

bool lasWriteWorker::writeInput(Output& out, const QString& input)
{
    cloudReader* reader = openReader(input);
    if (!reader)
        return false;
    std::vector<CCPoint> block;
    block.reserve(kBlockSize);
    out.points.reserve(kBlockSize);
    qint64 lost = 0;
    bool more = true;
    while (more && !out.failed) {
        more = reader->blockRead(kBlockSize, block);
        filterAndConvert(block);
        out.points.clear();
        for (const CCPoint& p : block) {
            if (!fitsRaw(p.X, out.scaling.offset[0], out.scaling.scale[0])
                || !fitsRaw(p.Y, out.scaling.offset[1], out.scaling.scale[1])
                || !fitsRaw(p.Z, out.scaling.offset[2], out.scaling.scale[2])) {
                qDebug() << "CC- exeption from liblas";
                ++lost;
                continue;
            }
            LasPoint& q = out.points.emplace_back();
            q.x = p.X;
            q.y = p.Y;
            q.z = p.Z;
            q.intensity = p.intens;
            q.classification = p.classification;
            q.red = p.R;
            q.green = p.G;
            q.blue = p.B;
        }
        try {
            out.writer->writePoints(out.points.data(), out.points.size());
            out.count += qint64(out.points.size());
        } catch (const std::exception& e) {
            reportError(out.name, QString::fromLocal8Bit(e.what()));
            out.failed = true;
        }
    }
    const bool readOk = reader->errorText().isEmpty();
    finishReader(reader, input);
    if (lost > 0)
        reportError(out.name, QStringLiteral("%1 point(s) of %2 lie outside what the header's "
                                             "scale and offset can store and were left out")
                                  .arg(lost)
                                  .arg(input));
    return readOk;
}

bool lasWriteWorker::closeOutput(Output& out)
{
    if (out.failed)
        return false;
    try {
        out.writer->close();
    } catch (const std::exception& e) {
        reportError(out.name, QString::fromLocal8Bit(e.what()));
        return false;
    }
    out.writer.reset();
    reportOutputDone(out.count);
    return true;
}

void lasWriteWorker::convertToOne()
{
    Output out;
    out.name = outFileName;
    out.inputs = inFilesList;
    if (!openOutput(out)) {
        qDebug() << "can't open to write";
        reportError(outFileName, QStringLiteral("can't open file to write"));
        return;
    }
    bool allRead = true;
    for (const QString& input : inFilesList) {
        if (!writeInput(out, input))
            allRead = false;
        if (out.failed)
            return;
    }
    // Not closed, the writer's temporary goes with it and an earlier file stays.
    if (keepOutput(out.name, out.count, allRead))
        closeOutput(out);
}

void lasWriteWorker::convertOnePerInput()
{
    for (const QString& input : inFilesList) {
        // No output is made for an input that cannot be read: an empty file would look
        // like a converted empty cloud.
        if (cloudReader* probe = factory->getReader(input)) {
            delete probe;
        } else {
            qDebug() << "readerProblem";
            reportNoFile();
            reportError(input, QStringLiteral("no such file, or no reader for its suffix"));
            continue;
        }
        Output out;
        out.name = getOutFileName(input, outFileName);
        out.inputs = QStringList{input};
        if (!openOutput(out)) {
            qDebug() << "can't open to write";
            reportError(out.name, QStringLiteral("can't open file to write"));
            return;
        }
        const bool readOk = writeInput(out, input);
        if (out.failed)
            return;
        if (keepOutput(out.name, out.count, readOk))
            closeOutput(out);
    }
}

void lasWriteWorker::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    m_geographicOutput = outputIsGeographic();
    if (outFileName.contains(QLatin1Char('*')))
        convertOnePerInput();
    else
        convertToOne();
    reportUnconverted();
}
