#pragma once
// Reader of text point files ("asc", "ascii", "xyz", "txt"): one point a line, its tokens and
// values by the rule the viewer's conversion reads them with too (TextPointLine), their meaning
// taken from their count (3, 4, 6, 7 or 8: x y z, then intensity, red, green, blue, class).
// Lines that give no point (a value that is none or that its field cannot hold, a count of
// numbers that is no point layout, a line too long) are skipped and counted; empty lines and a
// first line of column names are no points and not counted. The last line is read with or
// without its line end. One thread.
#include "cindrel/cloudReader.h"
#include "Common/RegularFile.h"
#include "Common/TextPointLine.h"

#include <QByteArray>
#include <QStringList>

class asciiCloudReader : public cloudReader {
    Q_OBJECT
public:
    enum DeclimType { Error = 0, Tab = 1, Space = 2, Coma = 3, Mixed = 4 };

    explicit asciiCloudReader(QObject* parent = nullptr);
    ~asciiCloudReader() override;

    bool canOpen(const QString& fileName) override;
    bool openFile(const QString& fileName) override;
    void closeFile() override;
    bool getMinMax(QVector<double>& values) override;
    bool formatRecognized(const QString& fileName) override;
    bool blockRead(int blockSize, std::vector<CCPoint>& points) override;
    // Reads the rest of the file for the extremes and the number of points.
    bool prepareMinMax() override;
    qint64 getPointNumber() override;
    // A line's class is a 16-bit field.
    std::uint16_t highestClass() const override { return 65535; }
    qint64 skippedLines() const override { return m_rejected.count(); }
    QString skippedLinesText() const override { return m_rejected.text(); }

    // The separator kind of the first line that holds a tab, blank or comma (within its
    // first 255 characters); Error when no line does, or commas mix with blanks or tabs.
    // Informative only: values are split at all three alike. Reads from the start and
    // leaves the file at the start.
    DeclimType getDeclimType();
    DeclimType declimType() const { return declim; }

    // The point of one line (without its line end); why it gives none otherwise.
    static TextPointLine::SRejected parseLine(const char* begin, const char* end, CCPoint* point);

protected:
    bool openStream(const QString& fileName);
    // Judges a first line that names the columns (TextColumnHeader): false, with errorText(),
    // when it names x, y or z in another column than read; a warning when its names say
    // nothing of where they are. Leaves the file at its start.
    bool checkHeaderLine();
    bool rewind();
    // The next line without its line end ("\n" or "\r\n"); false at the end of the file. A
    // line longer than TextPointLine::kMaxLineBytes is dropped and counted.
    bool readLine(const char** begin, const char** end);

    QStringList formatList;
    DeclimType declim = Error;
    bool minMaxReady = false;

private:
    bool fillBuffer();

    RegularFile m_file; // opened the one way: a pipe is refused, never waited on
    QString m_fileName;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    bool m_atEnd = false;
    bool m_dropping = false; // inside an over-long line, dropped up to its end
    qint64 m_lineNumber = 0;       // of the line readLine gave last, 1-based
    bool m_firstLineNames = false; // the first line names the columns: no point
    TextPointLine::RejectedLines m_rejected;
};
