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
#include <vector>

// One line as the text path reads it, cut at its line feed (text mode drops the carriage
// return). A line longer than TextPointLine::kMaxLineBytes is read to its end and given as
// `tooLong`, never cut into pieces that would read as lines of their own.
struct SAsciiLineReader {
    explicit SAsciiLineReader(QFile& file)
        : file(file), storage(std::size_t(AsciiLayout::kMaxLineBytes) + 2), buffer(storage.data())
    {
    }
    // False at the end of the file.
    bool next()
    {
        const qint64 room = qint64(storage.size());
        qint64 n = file.readLine(buffer, room);
        if (n <= 0)
            return false;
        tooLong = n == room - 1 && buffer[n - 1] != '\n';
        if (tooLong) {
            while (n == room - 1 && buffer[n - 1] != '\n')
                n = file.readLine(buffer, room);
            length = 0;
            return true;
        }
        length = int(n);
        if (const char* lf = static_cast<const char*>(std::memchr(buffer, '\n', std::size_t(length))))
            length = int(lf - buffer);
        return true;
    }
    QFile& file;
    std::vector<char> storage; // on the heap: a reader may live on a pool thread's stack
    char* buffer;
    int length = 0;
    bool tooLong = false;
};

class AsciiPointSource : public PointSource {
public:
    static constexpr int kBlockLines = 32768;

    // skipFirstLine: the file's first line is a header (a .pts point count, column names).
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
    // The lines of the last pass that gave no point, the first named.
    QString passNotice() const override { return m_rejected.text(); }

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
    qint64 m_lineNumber = 0;
    TextPointLine::RejectedLines m_rejected;
    bool m_havePending = false;
    bool m_pendingIsPoint = false;
    int m_pendingPercent = 0;
};
