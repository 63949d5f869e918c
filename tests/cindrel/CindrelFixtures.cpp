/*
 * Builds the tests' input files, runs a program as a child process, and reads files back. Every
 * run goes through runProgram, which hands back raw bytes; they are decoded and split only when a
 * test asks for lines. Points from lasPoint go through the LAS writers to disk, and readBack
 * returns them as stored on the file's grid, so a test can compare what went in with what came
 * out. The helpers share no state: paths and ProgramRun values link one step to the next.
 */
#include "CindrelFixtures.h"

#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "Common/RegularFile.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

namespace cindreltest {

namespace {
QStringList splitLines(const QByteArray& bytes)
{
    // "a\nb\n" splits into "a", "b" and an empty last piece, which is dropped, so two lines
    // remain. Just one piece goes: "a\n\n" keeps its blank line, and empty output gives no lines.
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
} // namespace

QStringList ProgramRun::outLines() const
{
    return splitLines(out);
}

QStringList ProgramRun::errLines() const
{
    return splitLines(err);
}

ProgramRun runCindrel(const QStringList& arguments, const QString& loggingRules, const QStringList& environment,
                      int timeoutMs)
{
    return runProgram(QStringLiteral(CINDREL_PROGRAM), arguments, loggingRules, environment, timeoutMs);
}

ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& loggingRules,
                      const QStringList& environment, int timeoutMs)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removed first, so that empty rules leave the variable unset instead of inherited.
    env.remove(QStringLiteral("QT_LOGGING_RULES"));
    if (!loggingRules.isEmpty())
        env.insert(QStringLiteral("QT_LOGGING_RULES"), loggingRules);
    // Cut at the first '=' alone: "A=b=c" sets A to "b=c", and "LC_ALL=" sets an empty value.
    // Applied last, so an entry here wins over the logging rules.
    for (const QString& variable : environment)
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    ProgramRun run;
    // Also false when the program could not be started. ADD_FAILURE records the failure without
    // returning, which a function with a result needs; the caller then gets exit code -1 and no
    // output.
    if (!process.waitForFinished(timeoutMs)) {
        ADD_FAILURE() << program.toStdString() << " did not finish: " << process.errorString().toStdString();
        process.kill();
        process.waitForFinished();
        return run;
    }
    // A crashed process has no meaningful exit code, so it is given as -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString scratchTemplate()
{
    return QDir::tempPath() + QStringLiteral("/cindrel_XXXXXX");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed ASSERT leaves only this function; the calling test runs on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString& path)
{
    RegularFile f(path); // by the name's bytes: QFile loses those of another encoding
    // A file that cannot be opened reads the same as an empty one, so a test comparing contents
    // should check that they are not empty.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

std::vector<LasPoint> readBack(const QString& path, LasHeader* header)
{
    LasReader reader(QFile::encodeName(path).toStdString());
    if (header)
        *header = reader.header();
    std::vector<LasPoint> points;
    LasPoint p;
    while (reader.readNextPoint(p))
        points.push_back(p);
    return points;
}

void writeLas(const QString& path, const std::vector<LasPoint>& points, int format, double scale,
              std::vector<LasVlr> records)
{
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = scale;
    // A fixed creation date: the header is copied into a cache's .hdr, whose bytes some tests pin.
    LasHeader header = LasWriter::newHeader(format >= 6 ? 4 : 2, format, scaling);
    header.creationYear = 2026;
    header.creationDayOfYear = 350;
    // The header is moved away here, so its fields must be set before this line.
    LasWriter writer(QFile::encodeName(path).toStdString(), std::move(header), std::move(records));
    writer.writePoints(points.data(), points.size());
    // Closed before returning, as callers read the file or pass it to a program next.
    writer.close();
}

void writeLasOn(const QString& path, const std::vector<LasPoint>& points, const LasScaling& scaling,
                std::vector<LasVlr> records)
{
    LasHeader header = LasWriter::newHeader(2, 3, scaling);
    header.creationYear = 2026;
    header.creationDayOfYear = 350;
    LasWriter writer(QFile::encodeName(path).toStdString(), std::move(header), std::move(records));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

LasPoint lasPoint(double x, double y, double z, int intensity, int cls, int r, int g, int b)
{
    LasPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    // The casts wrap silently: an intensity of 65536 becomes 0, as does a class of 256.
    p.intensity = std::uint16_t(intensity);
    p.classification = std::uint8_t(cls);
    p.red = std::uint16_t(r);
    p.green = std::uint16_t(g);
    p.blue = std::uint16_t(b);
    p.returnNumber = 1;
    p.numberOfReturns = 1;
    return p;
}

QByteArray projectXml(const QStringList& inputs, const QString& output, int inputEpsg,
                      int outputEpsg, const QList<int>& classes, const QString* nameExtension)
{
    // The viewer's layout: output created first and moved behind the inputs.
    QDomDocument doc;
    QDomElement root = doc.createElement(QStringLiteral("root"));
    doc.appendChild(root);
    QDomElement out = doc.createElement(QStringLiteral("output"));
    out.appendChild(doc.createTextNode(output));
    root.appendChild(out);
    // Null leaves the element out, while a pointer to an empty string still writes it.
    if (nameExtension) {
        QDomElement ext = doc.createElement(QStringLiteral("files_name_extension"));
        ext.appendChild(doc.createTextNode(*nameExtension));
        root.appendChild(ext);
    }
    QDomElement ins = doc.createElement(QStringLiteral("inputs"));
    root.appendChild(ins);
    for (const QString& input : inputs) {
        QDomElement in = doc.createElement(QStringLiteral("input"));
        in.setAttribute(QStringLiteral("file"), input);
        ins.appendChild(in);
    }
    // Appending a node that already has a parent moves it, so the file holds one output element,
    // now after the inputs.
    root.appendChild(out);
    QDomElement inEpsg = doc.createElement(QStringLiteral("input_epsg"));
    // An EPSG of 0 is written as "0", not left out.
    inEpsg.appendChild(doc.createTextNode(QString::number(inputEpsg)));
    root.appendChild(inEpsg);
    QDomElement outEpsg = doc.createElement(QStringLiteral("output_epsg"));
    outEpsg.appendChild(doc.createTextNode(QString::number(outputEpsg)));
    root.appendChild(outEpsg);
    QDomElement options = doc.createElement(QStringLiteral("options"));
    root.appendChild(options);
    for (int c : classes) {
        QDomElement cls = doc.createElement(QStringLiteral("class"));
        cls.setAttribute(QStringLiteral("number"), c);
        options.appendChild(cls);
    }
    return doc.toByteArray(1);
}

} // namespace cindreltest
