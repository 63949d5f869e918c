#pragma once
// The points of a text file for the conversion, one point a line in the columns of a layout:
// the colour depth and the cube edge from samples of lines spread over the file, and the
// lines parsed into source blocks as the pass takes them, each block within one percentage
// of the file's bytes. The summary takes its heights from centimetre bins and its
// intensities from the running minimum and maximum. Used only inside this folder.
#include "PointsConversion/AsciiLayout.h"
#include "PointsConversion/detail/PointSource.h"
#include "Common/RegularFile.h"

#include <QFile>

#include <cstring>

// One line as the text path reads it: at most 1023 bytes (the rest of a longer line comes as
// the next line), cut at its line feed; text mode drops the carriage return.
struct SAsciiLineReader {
    explicit SAsciiLineReader(QFile& file) : file(file) {}
    bool next()
    {
        const qint64 n = file.readLine(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        length = int(n);
        if (const char* lf = static_cast<const char*>(std::memchr(buffer, '\n', size_t(length))))
            length = int(lf - buffer);
        return true;
    }
    QFile& file;
    char buffer[AsciiLayout::kMaxLineBytes + 1];
    int length = 0;
};

class AsciiPointSource : public PointSource {
public:
    static constexpr int kBlockLines = 32768;

    // skipFirstLine: the file's first line is a header (a .pts point count).
    AsciiPointSource(const QString& fileName, const AsciiLayout& layout, bool skipFirstLine);

    // Opens the file in text mode, the one way; false when it cannot be opened or is no
    // regular file (openProblemText() then says why, naming it).
    bool open();
    QString openProblemText() const { return m_file.problemText(); }
    // The colour depth from 5000 lines at even fractions of the file, and the cube edge from
    // the extent and mean line length of 200 more (256 when no sampled line is a point).
    void analyse();

    bool hasIdsAndLasts() const override { return false; }
    quint16 highestClass() const override { return kWideHighestClass; } // the layouts' 16-bit field
    bool countsIntensities() const override { return false; }
    std::optional<quint64> declaredPoints() const override { return std::nullopt; }
    void start() override;
    std::optional<int> percentDone(const SSourceBlock* next, quint64 kept) const override;
    bool summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                   QString& error) const override;

protected:
    bool fill(SSourceBlock& block) override;

private:
    // The percentage of the file's bytes read up to the current position.
    int percentRead() const;

    RegularFile m_file;
    SAsciiLineReader m_reader;
    const AsciiLayout m_layout;
    const bool m_skipFirstLine;
    qint64 m_size = 0;  // bytes of the file, when opened
    qint64 m_start = 0; // the first byte after the header line
    double m_sampleMinZ = 0.0, m_sampleMaxZ = 0.0;

    // The pass's state: the point of the last line (a layout without some column keeps that
    // field from the line before) and the line read ahead, which starts the next block when
    // its percentage differs.
    SAsciiPoint m_point;
    bool m_havePending = false;
    bool m_pendingIsPoint = false;
    int m_pendingPercent = 0;
};
