#pragma once
// Writes text point files: one line per point that passes the class filter, seven fields
// each followed by one blank: x y z (12 significant digits, as printf "%.12g"), intensity,
// red, green, blue. One output for all inputs, or one per input for an output name with
// "*". Each output is written beside its target and renamed over it only when every input
// was read and at least one point written; otherwise an earlier file stays as it was.
#include "cindrel/writeWorker.h"

#include <vector>

class SafeFileWriter;

class asciiWriteWorker : public writeWorker {
    Q_OBJECT
public:
    explicit asciiWriteWorker(QObject* parent = nullptr);

    void convert(QString fName, QStringList fileList, QList<int> classes) override;

    // Writes the line of one point (with its line end) at p, which has room for at least
    // kMaxLineLength characters before `end`; returns the end of the line. `largestMove`
    // (x, y, z) becomes how far a coordinate written lies from the point's where that is
    // farther (a coordinate of more than twelve significant digits).
    static char* formatLine(char* p, char* end, const CCPoint& point, double largestMove[3]);
    static constexpr int kMaxLineLength = 128; // three "%.12g" numbers, four integers, blanks

protected:
    QStringList keptFields() const override;
    QString outputHolds() const override;

private:
    // One output from these inputs.
    void writeOutput(const QString& name, const QStringList& inputs);
    // Writes the points of one input; false when the input could not be read to its end.
    // Write errors throw std::runtime_error naming the output.
    bool writeInput(cloudReader* reader, const QString& input, SafeFileWriter& out, qint64* points);
    void flushBuffer(SafeFileWriter& out);

    std::vector<char> m_buffer;
    std::size_t m_used = 0;
    double m_largestMove[3] = {0.0, 0.0, 0.0}; // of the output being written
    double m_inputStep[3] = {0.0, 0.0, 0.0};   // the finest step of its inputs, per axis (0: none told)
};
