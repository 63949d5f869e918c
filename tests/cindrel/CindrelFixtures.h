#pragma once
// Small inputs for the converter's tests, and a runner of the built program.
#include "las/LasHeader.h"
#include "las/LasPoint.h"
#include "las/LasRecordCodec.h"
#include "las/LasVlr.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace cindreltest {

struct ProgramRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
    QStringList outLines() const;
    QStringList errLines() const;
};

// Runs the built Cindrel with `arguments` (`timeoutMs` at most: a run that takes longer is a
// failure and is killed) and collects what it printed; with `loggingRules` as QT_LOGGING_RULES
// (none by default, whatever the tests' environment says) and the variables of `environment`
// ("NAME=value") set besides.
ProgramRun runCindrel(const QStringList& arguments, const QString& loggingRules = QString(),
                      const QStringList& environment = {}, int timeoutMs = 60000);
// The same for another program (the shell that starts Cindrel with arguments of any bytes).
ProgramRun runProgram(const QString& program, const QStringList& arguments, const QString& loggingRules = QString(),
                      const QStringList& environment = {}, int timeoutMs = 60000);

// A template for scratch directories.
QString scratchTemplate();

void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// A LAS 1.2 file of format 3 (LAS 1.4 for formats 6 to 10) with these points at scale 0.01
// and offset 0, and `records`.
void writeLas(const QString& path, const std::vector<LasPoint>& points, int format = 3,
              double scale = 0.01, std::vector<LasVlr> records = {});
// The same on the grid of `scaling` (its scale and offset per axis), format 3.
void writeLasOn(const QString& path, const std::vector<LasPoint>& points, const LasScaling& scaling,
                std::vector<LasVlr> records = {});
LasPoint lasPoint(double x, double y, double z, int intensity = 0, int cls = 0, int r = 0,
                  int g = 0, int b = 0);
// Every point of a LAS file as our reader reads it back, and its header when asked.
std::vector<LasPoint> readBack(const QString& path, LasHeader* header = nullptr);

// A conversion project file as the viewer writes it.
QByteArray projectXml(const QStringList& inputs, const QString& output, int inputEpsg = 0,
                      int outputEpsg = 0, const QList<int>& classes = {},
                      const QString* nameExtension = nullptr);

} // namespace cindreltest
