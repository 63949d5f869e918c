#pragma once
// The one reading of a text point file ("asc", "ascii", "txt", "xyz", "pts"), for the viewer's
// conversion, the converter and the density map alike: one point a line by the rule of
// TextPointLine, the lines ended by a line feed, a carriage return or both.
//
// The layout (which column holds which value) is the first line of the layout file beside it
// (its full name + ".fmt") for every line; without one, each line's count of columns gives
// its layout (TextPointLine::layoutForCount), so that a line is read by what its own columns
// mean, never shifted by another line's. A ".pts" file's first line is its point count when it
// is one number, and no point (the count is never used: the points are what the lines hold).
// A first line of column names is no point; names that put x, y or z in another column than
// read refuse the file. Lines before the first line of 3 or more values that hold fewer (a
// count, a title) are passed over and counted (changes()); a file without a line of 3 values
// is refused. Every other line either fits its layout and gives a point or is rejected and
// counted, the first named (RejectedLines); empty lines hold nothing. A colour or class its
// field cannot hold is the nearest it holds, and a colour with a fraction the nearest whole
// value, counted in changes(); colours whose values in the first point lines all lie in 0..1,
// some with a fraction, are fractions of full scale (0 to 1 as 0 to 65535) in every line. Columns a line holds and its
// layout does not read are said once a pass (unreadColumnsText).
//
// The file is opened the one way (RegularFile: a pipe is refused, never waited on) and read in
// large blocks without a copy of a line. One thread.
#include "pointread/ReadChanges.h"
#include "Common/RegularFile.h"
#include "pointread/TextPointLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>

class TextPointFile {
public:
    enum class Opened {
        Points,        // the layout is known; next() gives the points
        NoPointLine,   // no layout file and no line to take the layout from (an empty file)
        TooFewColumns, // no line holds 3 values or more
        LayoutFile,    // the layout file cannot be read, or names no X, Y or Z column
        Refused,       // column names that put x, y or z elsewhere than read
        CannotOpen,    // the file cannot be opened, or is no regular file
    };

    explicit TextPointFile(const QString& path);
    TextPointFile(const TextPointFile&) = delete; // holds pointers into itself
    TextPointFile& operator=(const TextPointFile&) = delete;

    // Opens the file and finds its layout; errorText() says why when it is not Points.
    Opened open();
    // The file is read no further than its first `bytes` (before open): what lies beyond is as
    // if the file ended there. For a look at its head that must not take longer however the
    // file goes on.
    void setReadLimit(qint64 bytes) { m_readLimit = bytes; }
    void close();
    const QString& path() const { return m_path; }
    // Why open() did not give Points: the file's problemText() when it cannot be opened (naming
    // it), otherwise what is wrong with it, for the caller to say with its name.
    const QString& errorText() const { return m_errorText; }
    // Column names that say nothing of where x, y and z are read (empty when none).
    const QString& headerNotice() const { return m_headerNotice; }
    // The layout of the first point line (of every line, with a layout file).
    const TextPointLine::SLayout& layout() const { return m_layout; }
    // The layout of the point next() gave last: the fields its line held.
    const TextPointLine::SLayout& pointLayout() const { return *m_pointLayout; }
    // "by the layout XYZI of a.txt.fmt", or by each line's count of columns.
    const QString& howRead() const { return m_howRead; }
    bool hasLayoutFile() const { return m_hasLayoutFile; }
    // The X, Y or Z a layout file lacks (Opened::LayoutFile), else 0.
    char missingLetter() const { return m_missingLetter; }
    // The file's size when opened, and how much of it the reading has passed.
    qint64 size() const { return m_size; }
    qint64 position() const { return m_bufferOffset + m_pos; }

    // Back to the first point line; the counts of the pass start again.
    bool rewind();
    // The next point into `values` (the fields its layout lacks are 0, pointLayout() says
    // which); false at the end of the file, or when reading failed (readError()).
    bool next(TextPointLine::SValues& values);
    // The most decimal places the coordinates of this pass's points are written to: the step
    // they are written to is 10^-finestDecimals().
    int finestDecimals() const { return *std::max_element(m_finestDecimals.begin(), m_finestDecimals.end()); }
    // The same of one axis (0 x, 1 y, 2 z): each axis is written to its own step.
    int finestDecimals(int axis) const { return m_finestDecimals[std::size_t(axis)]; }
    // The line of the point next() gave last (1-based).
    qint64 lineNumber() const { return m_lineNumber; }
    const TextPointLine::RejectedLines& rejected() const { return m_rejected; }
    // What the reading changed so far: the lines passed over before the first point line, the
    // values taken as the nearest their field holds in this pass. A reader that changes more on
    // the way to its own fields adds it here, so that one account says it all.
    const ReadChanges& changes() const { return m_changes; }
    ReadChanges& changes() { return m_changes; }
    // "column(s) 4 to 5 of its lines not read: ..." when a point line of this pass held
    // columns its layout does not read; empty otherwise.
    QString unreadColumnsText() const;
    // The read error that ended the pass early; empty when none.
    const QString& readError() const { return m_readError; }

    // A sample of the file: the first line that starts at or after `offset` bytes past the
    // first point line's start, parsed into
    // `values` (isPoint says whether it fits) and its length with its line end in `bytes`,
    // counted nowhere. False past the end. rewind() before a pass that follows.
    bool sampleAfter(qint64 offset, TextPointLine::SValues& values, bool& isPoint, qint64& bytes);

    // The next line from the first point line on, as a look at the file sees it: its text
    // without its line end, and the point it gives by its layout (null when it gives none),
    // counted nowhere. False past the end. rewind() before a pass that follows.
    struct SLook {
        QByteArray text;
        const TextPointLine::SLayout* layout = nullptr;
        TextPointLine::SValues values;
    };
    bool look(SLook& line);

private:
    struct SLine {
        TextPointLine::Tokens tokens;
        int count = 0;
        bool tooLong = false;
        qint64 bytes = 0;
        qint64 start = 0; // the file's byte the line starts at
    };
    // The line's text without its line end, while it is in the buffer (empty when too long).
    std::string_view textOf(const SLine& line) const;
    // How a line of a given count of columns is read: its layout (none: too few columns) and
    // the columns it does not read (bit c: column c + 1; bit 8: the ninth and further).
    struct SByCount {
        const TextPointLine::SLayout* layout = nullptr;
        quint16 unread = 0;
    };
    static constexpr int kCounts = TextPointLine::kMaxColumns + 2; // 0..8, and more than 8
    const SByCount& byCount(int count) const { return m_byCount[std::size_t(std::min(count, kCounts - 1))]; }
    void setUpCounts();
    // Whether the file's colours are fractions of full scale, from its first point lines; sets
    // its layouts so and says it in the reading's account.
    void decideColourFractions();
    bool nextLine(SLine& line);
    bool fill();
    bool seekTo(qint64 offset);
    bool seekToStart();
    void dropRestOfLine();

    RegularFile m_file;
    QString m_path;
    QString m_errorText;
    QString m_headerNotice;
    QString m_howRead;
    QString m_readError;
    TextPointLine::SLayout m_layout;
    std::array<TextPointLine::SLayout, kCounts> m_countLayouts;
    std::array<SByCount, kCounts> m_byCount;
    const TextPointLine::SLayout* m_pointLayout = &m_layout;
    bool m_hasLayoutFile = false;
    char m_missingLetter = 0;
    qint64 m_size = 0;
    qint64 m_readLimit = -1; // none
    qint64 m_start = 0;      // the byte of the first point line
    qint64 m_startLine = 0;  // the lines before it
    bool m_startSkipsLineFeed = false; // the line before it ended with a carriage return

    QByteArray m_buffer;
    qint64 m_bufferOffset = 0; // the file's byte at the buffer's start
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    bool m_skipLineFeed = false; // a carriage return ended the last line: a line feed after it is its end too

    SLine m_line; // the line next() reads, kept: a line's fields are a few hundred bytes
    qint64 m_lineNumber = 0;
    TextPointLine::RejectedLines m_rejected;
    TextPointLine::RejectedLines m_headRejected; // lines too long before the first point line
    ReadChanges m_changes;
    ReadChanges m_headChanges; // the lines passed over before the first point line
    quint16 m_unread = 0;      // the columns point lines of this pass held and did not read
    std::array<int, 3> m_finestDecimals{}; // x, y, z
    qint64 m_unreadLine = 0;   // the first line holding such columns
};
