#pragma once
// Writes text point files: one line per point that passes the class filter, seven fields
// each followed by one blank: x y z (12 significant digits, as printf "%.12g"), intensity,
// red, green, blue. One output for all inputs, or one per input for an output name with
// "*". Each output is written beside its target and renamed over it when complete.
#include "cindrel/writeWorker.h"

#include <vector>

class QSaveFile;

class asciiWriteWorker : public writeWorker {
    Q_OBJECT
public:
    explicit asciiWriteWorker(QObject* parent = nullptr);

    void convert(QString fName, QStringList fileList, QList<int> classes) override;

    // Writes the line of one point (with its line end) at p, which has room for at least
    // kMaxLineLength characters before `end`; returns the end of the line.
    static char* formatLine(char* p, char* end, const CCPoint& point);
    static constexpr int kMaxLineLength = 128; // three "%.12g" numbers, four integers, blanks

private:
    void convertToOne();
    void convertOnePerInput();
    // Writes the points of one input; false when writing the output failed.
    bool writeInput(cloudReader* reader, const QString& input, QSaveFile& out, qint64* points);
    bool flushBuffer(QSaveFile& out);

    std::vector<char> m_buffer;
    std::size_t m_used = 0;
};
