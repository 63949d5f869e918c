#pragma once
// The points of a LAS or LAZ file for the conversion: the cube edge from the extent and
// number of the points themselves (a scan at opening; headers often hold wrong bounds), the
// colour depth from the first records, and the records decoded into source blocks a few
// blocks ahead of the pass, on a thread of their own, from records read and decoded on the
// LAS layer's own worker threads. The summary takes its heights from the raw Z
// values and its intensities from a histogram, both clipped by the settings' noise rules.
// Used only inside this folder.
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

    // Opens the file, reads its header and scans its points' extent; throws what the LAS
    // layer throws for it.
    explicit LasPointSource(const QString& fileName);
    ~LasPointSource() override;

    // Whether a first record can be read.
    bool hasPoints();
    // The colour depth from the first CloudFileConverter::kColorSamplePoints records.
    void analyseColors();

    bool hasIdsAndLasts() const override { return true; }
    bool countsIntensities() const override { return true; }
    std::optional<quint64> declaredPoints() const override { return m_reader.pointCount(); }
    void start() override;
    std::optional<int> percentDone(const SSourceBlock* next, quint64 kept) const override;
    bool summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                   QString& error) const override;

protected:
    bool fill(SSourceBlock& block) override;

private:
    LasReader m_reader;
    LasPointBlock m_records; // the prefetching thread's decoded records
    std::unique_ptr<LasBlockPipeline> m_pipeline; // made by the first fill of a pass
    quint64 m_nextIndex = 0; // the record index of the next block's first point
    double m_min[3] = {0, 0, 0}; // what the points span (zeros without points)
    double m_max[3] = {0, 0, 0};
};
