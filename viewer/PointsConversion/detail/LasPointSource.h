#pragma once
// The points of a LAS or LAZ file for the conversion: the cube edge from the header's extent
// and point count, the colour depth from the first records, and the records decoded into
// source blocks a few blocks ahead of the pass, on a thread of their own. The summary takes its heights from the raw Z
// values and its intensities from a histogram, both clipped by the settings' noise rules.
// Used only inside this folder.
#include "PointsConversion/detail/PointSource.h"

#include "las/LasPointBlock.h"
#include "las/LasReader.h"

class LasPointSource : public PointSource {
public:
    static constexpr std::size_t kBlockPoints = 32768;

    // Opens the file and reads its header; throws what the LAS layer throws for it.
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
    quint64 m_nextIndex = 0; // the record index of the next block's first point
};
