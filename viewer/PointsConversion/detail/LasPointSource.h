#pragma once
// The points of a LAS or LAZ file for the conversion: the cube edge from the extent and
// number of the points themselves, the colour depth from the first records, and the records decoded into source blocks a few
// blocks ahead of the pass, on a thread of their own, from records read and decoded on the
// LAS layer's own worker threads. The summary takes its heights from the raw Z
// values and its intensities from a histogram, both clipped by the settings' noise rules.
// Headers often hold wrong bounds, so the edge taken from a plausible header is checked against
// the points as the pass reads them: points beyond the header's box that would change the edge
// end the pass at once (an ExtentBeyondDeclared from next()), and its end compares the edge of all
// the points; either way the pass runs again with the points' edge. A header without plausible
// bounds has the points scanned at opening. Used only inside this folder.
#include "PointsConversion/detail/PointSource.h"

#include "las/LasBlockPipeline.h"
#include "las/LasPointBlock.h"
#include "las/LasReader.h"

class LasPointSource : public PointSource {
public:
    static constexpr std::size_t kBlockPoints = 32768;
    // Threads decoding the records, and the memory of the blocks they hold: several
    // conversions run at once.
    static constexpr unsigned kDecodeThreads = 4;
    static constexpr std::uint64_t kDecodeMemory = std::uint64_t(32) << 20;

    // Opens the file and reads its header (scans the points' extent when the header has no
    // plausible one); throws what the LAS layer throws for it.
    explicit LasPointSource(const QString& fileName);
    ~LasPointSource() override;

    // Whether a first record can be read.
    bool hasPoints();
    // The colour depth from the first CloudFileConverter::kColorSamplePoints records.
    void analyseColors();

    bool hasIdsAndLasts() const override { return true; }
    quint16 highestClass() const override { return kLasHighestClass; } // a classification byte
    bool countsIntensities() const override { return true; }
    std::optional<quint64> declaredPoints() const override { return m_reader.pointCount(); }
    // The header's scale: the step every coordinate is stored to.
    std::array<double, 3> coordinateStep() const override;
    const LasReader* recordsAt() const override { return m_reader.readsRecordsAt() ? &m_reader : nullptr; }
    void startRecordsPass() override;
    void takeRecordsExtent(std::uint64_t count, const std::int32_t* rawMin, const std::int32_t* rawMax) override;
    void start() override;
    std::optional<int> percentDone(const SSourceBlock* next, quint64 kept) const override;
    bool summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                   QString& error) const override;
    bool keepsCubeEdge() override;
    bool measureCubeEdge() override;

protected:
    bool fill(SSourceBlock& block) override;

private:
    // The points' extent and edge from a scan of every record.
    void scanExtent();
    // The extent from raw bounds of `count` points, and its edge.
    void takeExtent(std::uint64_t count, const std::int32_t* rawMin, const std::int32_t* rawMax);
    // The prefetching thread: the raw bounds of the pass's records, checked against the header.
    void trackExtent(const LasPointBlock& records);

    LasReader m_reader;
    LasPointBlock m_records; // the prefetching thread's decoded records
    std::unique_ptr<LasBlockPipeline> m_pipeline; // made by the first fill of a pass
    quint64 m_nextIndex = 0; // the record index of the next block's first point
    double m_min[3] = {0, 0, 0}; // what the points span (zeros without points)
    double m_max[3] = {0, 0, 0};
    bool m_edgeFromPoints = false; // false: the edge and extent are the header's, not checked yet
    // Raw bounds and number of the records the pass has read (the prefetching thread's).
    std::int32_t m_passMin[3] = {0, 0, 0};
    std::int32_t m_passMax[3] = {0, 0, 0};
    std::uint64_t m_passCount = 0;
};
