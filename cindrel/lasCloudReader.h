#pragma once
// Reader of LAS files (and LAZ, which the LAS layer decodes by the file's content) through
// the project's LAS layer. After openFile the coordinate extremes and the point count are the
// header's; the extremes passes replace them by what the points really span and number
// (headers with zero or wrong bounds are common), saying where the header disagrees. The
// colour and intensity extremes come from a pass over the points. A file holding more point
// records than its header counts is read as its header says, warningText() naming both
// counts (the LAS layer's finding). A file the LAS
// layer refuses leaves the reader without points (blockRead answers false at once) and
// errorText() naming the file and the problem. The points are read and decoded on the LAS
// layer's worker threads, in file order; the reader itself is used from one thread.
#include "cindrel/cloudReader.h"

#include <memory>
#include <string>

class LasBlockPipeline;
class LasReader;
struct LasPointBlock;
struct LasPointStatistics;

class lasCloudReader : public cloudReader {
    Q_OBJECT
public:
    explicit lasCloudReader(QObject* parent = nullptr);
    ~lasCloudReader() override;

    bool openFile(const QString& fileName) override;
    void closeFile() override;
    bool getMinMax(QVector<double>& values) override;
    bool formatRecognized(const QString& fileName) override;
    bool blockRead(int blockSize, std::vector<CCPoint>& points) override;
    std::ptrdiff_t lasBlock(LasPointBlock& block) override;
    const LasReader* recordsAt() const override;
    bool prepareMinMax() override;
    bool calclulateRgbMinMax() override;
    bool headerDescribesPoints() const override { return bool(reader); }
    bool headerSaysColour() const override;
    QStringList headerDisagreements(qint64 count, const double lo[3], const double hi[3]) const override;
    bool storedScaling(double scale[3], double offset[3]) const override;
    std::optional<bool> standardGpsTime() const override;
    std::vector<LasVlr> coordinateSystemRecords() const override;
    QStringList pointFields() const override;
    void measureRoundedExtent() override;
    bool scanColourMaxima(std::uint16_t maxima[3]) override;

private:
    std::unique_ptr<LasReader> reader;
    void warnAboutHeader(const LasPointStatistics& stats);
    LasPointStatistics passStatistics(qint64 count, const double lo[3], const double hi[3]) const;
    static QString headerWarning(const std::string& text);
    // Makes m_block hold points from m_blockPos on; false at the end or when reading failed
    // (the file is closed and errorText() says why).
    bool ensurePoints();

    std::unique_ptr<LasBlockPipeline> m_pipeline; // made by the first blockRead; reads `reader`
    std::unique_ptr<LasPointBlock> m_block;       // the block being handed out
    std::size_t m_blockPos = 0;                   // its next point
    QString m_fileName;
};
