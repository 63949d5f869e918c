#pragma once
// The converter's reader of one point file: points in blocks of CCPoint records, the
// extremes of coordinates, colours and intensities, and the number of points. A reader
// serves one pass over one file (opened, read, closed, deleted by its caller) and is used
// by one thread.
//
// Two patterns: an extremes pass (openFile, prepareMinMax or calclulateRgbMinMax, getMinMax,
// getPointNumber, closeFile) and a point pass (openFile, blockRead until it answers false,
// closeFile), each with a fresh reader.
#include "pointread/CCPoint.h"
#include "pointread/ReadChanges.h"
#include "las/LasPoint.h"
#include "las/LasPointBlock.h"
#include "las/LasVlr.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <optional>
#include <vector>

class LasReader;

class cloudReader : public QObject {
    Q_OBJECT
public:
    explicit cloudReader(QObject* parent = nullptr);
    ~cloudReader() override;

    virtual bool canOpen(const QString& fileName);
    // False when the file cannot be read; errorText() then says why.
    virtual bool openFile(const QString& fileName) = 0;
    virtual void closeFile() = 0;
    // Replaces `values` with the 14 extremes: x, y, z maxima, x, y, z minima, r, g, b maxima,
    // r, g, b minima, intensity maximum and minimum.
    virtual bool getMinMax(QVector<double>& values) = 0;
    virtual bool formatRecognized(const QString& fileName) = 0;
    // Empties `points` and appends at most blockSize points. True when more may follow;
    // false at the end (the points of that last call are valid too).
    virtual bool blockRead(int blockSize, std::vector<CCPoint>& points) = 0;
    // For readers whose points are decoded as LAS points anyway: the next of them, a decoder's
    // block at most, swapped into `block` without a copy into CCPoints (the block's earlier
    // buffers go back to the reader, which decodes into them later: a block stays the caller's
    // until it is handed back in a later call). Returns their number, 0 at the end or when
    // reading stopped (errorText() then says why), and -1 for a reader without such points,
    // which blockRead serves instead. The two may take turns; each goes on where the other
    // stopped.
    virtual std::ptrdiff_t lasBlock(LasPointBlock& block);
    // For readers of files whose records lie plainly one after the other (uncompressed LAS),
    // before any point was read: the LAS reader, whose records any thread may read and decode
    // at any place (readRawRecordsAt, decodeRecords), for a caller that shares the reading out
    // over its own threads; what it finds wrong it reports itself. Null for other readers,
    // whose points lasBlock or blockRead hand out.
    virtual const LasReader* recordsAt() const { return nullptr; }
    virtual bool prepareMinMax();
    virtual bool calclulateRgbMinMax();
    virtual qint64 getPointNumber();
    // Whether, after openFile, getMinMax and getPointNumber give what the file's header claims
    // (the point count and extent; colours and intensities at 0), and whether its points carry
    // colour by their format: false for files without such a header.
    virtual bool headerDescribesPoints() const { return false; }
    // The highest class code the file's points can carry: a LAS record's class byte (255)
    // unless the format says more (a text line's 16-bit class).
    virtual std::uint16_t highestClass() const { return 255; }
    virtual bool headerSaysColour() const { return false; }
    // What the header claims that `count` points spanning lo .. hi (when count > 0)
    // contradict, one text each, as the extremes passes warn of it.
    virtual QStringList headerDisagreements(qint64 count, const double lo[3], const double hi[3]) const;
    // The scale and offset the file stores its coordinates with (x, y, z), after openFile:
    // false for files that store none (text).
    virtual bool storedScaling(double scale[3], double offset[3]) const;
    // The finest step the file's coordinates are written at (x, y, z), after the extremes pass
    // (prepareMinMax): a LAS file's scale; for text, a tenth to the power of the most decimals
    // its numbers need (1e-9 at the finest). False when the file tells none.
    virtual bool coordinateSteps(double step[3]) const;
    // After openFile: whether the file's GPS times are adjusted standard GPS time (true) or
    // seconds of the GPS week (false), as its header says; none for a file whose points carry
    // no time (text, LAS point formats without one).
    virtual std::optional<bool> standardGpsTime() const { return std::nullopt; }
    // The records by which the file declares its coordinate system (LAS: the GeoTIFF key and
    // WKT records, EVLRs among them), as stored, after openFile; none for files that declare
    // none (text).
    virtual std::vector<LasVlr> coordinateSystemRecords() const { return {}; }
    // After openFile: what the file's points carry beyond x, y and z, one text each, by the
    // names in PointFields (extra bytes as their count and the names their descriptors give);
    // none for files that do not say (text: its columns vary from line to line).
    virtual QStringList pointFields() const { return {}; }
    // After openFile, for a file whose header claims an extent it cannot be right about (LAS
    // bounds rounded between the coordinate steps), replaces the header's extent and count
    // by what the points span when that costs a plain scan (uncompressed files); says
    // nothing. Does nothing otherwise.
    virtual void measureRoundedExtent() {}
    // After openFile, for a file whose points carry colour: the largest red, green and blue of
    // the records as the file stores them, when that costs a plain scan (uncompressed LAS, its
    // header's count of records); false otherwise, or when the records cannot be read.
    virtual bool scanColourMaxima(std::uint16_t maxima[3]) { (void)maxima; return false; }

    // Why the last openFile failed, or why reading stopped early; empty when nothing failed.
    QString errorText() const { return m_errorText; }
    // Something about the file the user should know that does not stop the reading (a text
    // header line whose names say nothing of where x, y and z are read; a LAS file holding
    // more point records than its header counts, read as the header says); empty when none.
    QString warningText() const { return m_warningText; }
    // Lines of a text file that gave no point (a value that is none or that its field cannot
    // hold, a count of numbers that is no point layout), counted by the point pass, and the
    // text that says them (empty when none).
    virtual qint64 skippedLines() const { return 0; }
    virtual QString skippedLinesText() const { return {}; }
    // What the point pass changed of the file's values on their way into CCPoints (lines passed
    // over before the first point, values beyond their field, scanner intensities shifted),
    // counted; null for readers that change nothing.
    virtual const ReadChanges* readChanges() const { return nullptr; }

    // For an output that holds intensities as reals (the cache): it takes CCPoint::intensityRead,
    // so the reader neither makes nor accounts the 16-bit intensities. Before the point pass.
    virtual void keepIntensities() {}

    // A file name's last suffix in lower case: formats are known by it in any case.
    static QString suffixOf(const QString& fileName);

protected:

    double xMax = 0.0, yMax = 0.0, zMax = 0.0;
    double xMin = 0.0, yMin = 0.0, zMin = 0.0;
    quint16 rMax = 0, gMax = 0, bMax = 0;
    quint16 rMin = 0, gMin = 0, bMin = 0;
    quint16 iMax = 0, iMin = 0;
    qint64 pointCount = 0;
    QString m_errorText;
    QString m_warningText;

    void fillMinMax(QVector<double>& values) const;
    // Raises the colour and intensity maxima for every point (the minima start at 0 and so
    // stay there, as the cache summary has always recorded them).
    void takeColourExtremes(const std::vector<CCPoint>& points);
};
