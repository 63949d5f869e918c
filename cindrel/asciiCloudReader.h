#pragma once
// Reader of text point files ("asc", "ascii", "xyz", "txt"): one point a line as every reader
// of such files takes it (TextPointFile): the layout from a layout file beside it or from the
// column count of its first point line (x y z, then intensity, red, green, blue, class), the
// lines that do not fit it skipped and counted, columns not read said. A line's intensity is a
// real; the converter's is a 16-bit field: a scanner's signed intensities (a ".pts" file whose
// first intensity outside 0..2047 is negative, -2048..2047 as terrestrial scanners write
// them) are shifted by 2048 into 0..4095, and any other beyond the field is the nearest value it
// holds, each counted in the reading's account (readChanges). One thread.
#include "cindrel/cloudReader.h"
#include "pointread/TextPointFile.h"

#include <QStringList>

#include <memory>

class asciiCloudReader : public cloudReader {
    Q_OBJECT
public:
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
    // The decimals the extremes pass found its numbers to need, per axis; before that pass, after
    // a point pass, the decimals its lines were written to, per axis.
    bool coordinateSteps(double step[3]) const override;
    // A line's class is a 16-bit field.
    std::uint16_t highestClass() const override { return 65535; }
    qint64 skippedLines() const override;
    QString skippedLinesText() const override;
    const ReadChanges* readChanges() const override;
    void keepIntensities() override { m_intensitiesKept = true; }
    // Shift for a scanner's signed intensities (-2048..2047 into 0..4095).
    static constexpr int kScannerIntensityShift = 2048;

protected:
    QStringList formatList;
    bool minMaxReady = false;
    int m_decimals[3] = {0, 0, 0};

private:
    // Whether the file's intensities are a scanner's signed ones, read from its first
    // intensity outside 0..2047 on (a file of intensities within it needs no shift).
    bool holdsSignedIntensities(const QString& fileName) const;

    std::unique_ptr<TextPointFile> m_file;
    QString m_headerNotice;
    int m_intensityShift = 0;
    bool m_intensitiesKept = false; // intensityRead is what the output takes: intens is not made
};
