#pragma once
// The points of a text file for the conversion, one point a line as TextPointFile reads it:
// the colour depth and the cube edge from samples of lines spread over the file, and the
// lines parsed into source blocks as the pass takes them, each block within one percentage
// of the file's bytes. The summary takes its heights from centimetre bins and its
// intensities from the running minimum and maximum. Used only inside this folder.
#include "PointsConversion/detail/PointSource.h"
#include "pointread/TextPointFile.h"

#include <memory>

class AsciiPointSource : public PointSource {
public:
    static constexpr int kBlockLines = 32768;

    // `file` opened, its layout found.
    explicit AsciiPointSource(std::unique_ptr<TextPointFile> file);

    // The colour depth from 5000 lines at even fractions of the file, and the cube edge from
    // the extent and mean line length of 200 more (256 when no sampled line is a point).
    void analyse();

    bool hasIdsAndLasts() const override { return false; }
    quint16 highestClass() const override { return kWideHighestClass; } // the layouts' 16-bit field
    bool countsIntensities() const override { return false; }
    std::optional<quint64> declaredPoints() const override { return std::nullopt; }
    // After a pass: the step of the most decimals its coordinates are written to.
    std::array<double, 3> coordinateStep() const override;
    void start() override;
    std::optional<int> percentDone(const SSourceBlock* next, quint64 kept) const override;
    bool summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                   QString& error) const override;
    // The lines of the last pass that gave no point, the first named, what the reading changed
    // (lines passed over before the first point, values its fields cannot hold), and the
    // columns its lines hold that were not read.
    QString passNotice() const override;

protected:
    bool fill(SSourceBlock& block) override;

private:
    // The percentage of the file's bytes read up to the current position.
    int percentRead() const;

    const std::unique_ptr<TextPointFile> m_file;
    double m_sampleMinZ = 0.0, m_sampleMaxZ = 0.0;

    // The pass's state: the point read ahead, which starts the next block when its
    // percentage differs.
    TextPointLine::SValues m_point;
    bool m_havePending = false;
    int m_pendingPercent = 0;
};
