#include "cindrel/lasWriteWorker.h"

#include "cindrel/lasSystemRecords.h"

#include "Common/LocalPath.h"
#include "cindrel/DecimalGrid.h"
#include "cindrel/GpsTimeMerge.h"
#include "cindrel/PointFields.h"
#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "Common/ErrorText.h"
#include "Common/LogCategories.h"
#include "las/LasWriter.h"
#include "pointread/PointColours.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <iterator>
#include <limits>
#include <map>

namespace {

constexpr int kBlockSize = 1024;
constexpr double kMaxRaw = 2147483647.0;

void printOut(const QByteArray& line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// The integer part of v, truncated toward zero, as decimal text.
QByteArray integerPart(double v)
{
    const double t = std::trunc(v);
    if (std::fabs(t) < 9.0e18)
        return QByteArray::number(static_cast<qlonglong>(t));
    return QByteArray::number(t, 'f', 0);
}

// v with the decimals that a step of `scale` needs (0.01: two; 1e-7 degrees: seven), as
// the output stores it; the integer part where no scale is known.
QByteArray extremeText(double v, double scale)
{
    if (!(scale > 0.0) || !std::isfinite(v))
        return integerPart(v);
    const int decimals = std::clamp(int(std::ceil(-std::log10(scale) - 1e-9)), 0, 12);
    return QByteArray::number(v, 'f', decimals);
}

bool fitsRaw(double coordinate, double offset, double scale)
{
    const double raw = std::nearbyint((coordinate - offset) / scale);
    return raw >= -kMaxRaw - 1.0 && raw <= kMaxRaw; // false for NaN too
}

} // namespace

struct lasWriteWorker::Output {
    QString name;
    bool reported = false;   // why it was not opened is said already
    QStringList inputs;
    LasScaling scaling;
    std::unique_ptr<LasWriter> writer;
    std::vector<LasPoint> points;
    qint64 count = 0;
    bool failed = false;
    // Where the inputs' steps are finer than the output's (its record cannot hold the span at
    // theirs): those steps, and the largest move of a point's coordinate on that axis.
    bool coarser[3] = {false, false, false};
    double inputStep[3] = {0.0, 0.0, 0.0};
    double largestMove[3] = {0.0, 0.0, 0.0};
    // Where no grid of the output's step holds every input's points where they lie (their
    // offsets between its steps): measured the same way.
    bool offGrid[3] = {false, false, false};
    // Per input, what its colours are multiplied by (257 for 8-bit ones beside 16-bit ones).
    std::vector<int> colourScale;
    // Per input, whether its standard GPS times are written as seconds of their week.
    std::vector<bool> toWeekSeconds;
    // A survey of points in degrees and points in metres far from them: the output holds the
    // unit of most of them (`degrees`), the others are left out.
    bool mixedUnits = false;
    bool degrees = false;
};

lasWriteWorker::lasWriteWorker(QObject* parent) : writeWorker(parent) {}

lasWriteWorker::~lasWriteWorker() = default;

QStringList lasWriteWorker::keptFields() const
{
    return QStringList{PointFields::intensity(), PointFields::classes(), PointFields::gpsTime(), PointFields::colour()}
           + PointFields::format3Extras();
}

QString lasWriteWorker::outputHolds() const
{
    // Format 3 could carry extra bytes after its fields; this writer writes none.
    return QStringLiteral("Cindrel writes LAS 1.2 points of format 3 without extra bytes");
}

LasScaling lasWriteWorker::scalingFor(const double min[3], const double max[3], bool degrees)
{
    return scalingFor(min, max, degrees, InputScaling{});
}

void lasWriteWorker::InputScaling::takeStep(const double step[3])
{
    Grid& grid = grids.emplace_back();
    for (int a = 0; a < 3; ++a) {
        grid.step[a] = step[a];
        grid.offset[a] = 0.0;
    }
    for (int a = 0; a < 3; ++a)
        if (step[a] > 0.0)
            finest[a] = stepped == 0 || !(finest[a] > 0.0) ? step[a] : std::min(finest[a], step[a]);
    ++stepped;
}

void lasWriteWorker::InputScaling::take(const double scale[3], const double offset[3])
{
    takeStep(scale);
    for (int a = 0; a < 3; ++a)
        grids.back().offset[a] = offset[a];
    for (int a = 0; a < 3; ++a)
        if (files > 0 && (scale[a] != stored.scale[a] || offset[a] != stored.offset[a]))
            common = false;
    if (files == 0)
        for (int a = 0; a < 3; ++a) {
            stored.scale[a] = scale[a];
            stored.offset[a] = offset[a];
        }
    ++files;
}

std::optional<DecimalGrid> lasWriteWorker::InputScaling::commonGrid(int axis) const
{
    std::vector<DecimalGrid::Input> axisGrids;
    for (const Grid& grid : grids)
        axisGrids.push_back({grid.step[axis], grid.offset[axis]});
    return DecimalGrid::common(axisGrids);
}

bool lasWriteWorker::offsetOnInputGrids(const InputScaling& inputs, int axis, double step, double near,
                                        double& offset)
{
    const std::optional<DecimalGrid> grid = inputs.commonGrid(axis);
    if (!grid || !grid->holdsPartOf(step))
        return false;
    offset = grid->pointNear(near);
    return true;
}

namespace {

// The coarsest step no coarser than `scale` and an offset near `offset` (else near the span's
// middle) of the grid every input's points on `axis` lie on, where the 32-bit record holds the
// span min..max at that step; false (both unchanged) where none does. A step below what doubles
// tell apart at the span's coordinates holds nothing: its points would round onto one another.
bool onCommonGrid(const lasWriteWorker::InputScaling& inputs, int axis, double min, double max, double& scale,
                  double& offset)
{
    constexpr double kFinestRelativeStep = 1e-12;
    const std::optional<DecimalGrid> grid = inputs.commonGrid(axis);
    if (!grid)
        return false;
    const double step = grid->stepNoCoarserThan(scale);
    if (!(step >= kFinestRelativeStep * std::max({1.0, std::fabs(min), std::fabs(max)})))
        return false;
    // A step's margin beyond the extremes: they may lie a rounding beside the points they hold.
    const auto holds = [&](double at) {
        return fitsRaw(min - scale, at, step) && fitsRaw(max + scale, at, step);
    };
    for (const double near : {offset, min / 2.0 + max / 2.0}) {
        const double at = grid->pointNear(near);
        if (holds(at)) {
            scale = step;
            offset = at;
            return true;
        }
    }
    return false;
}

} // namespace

LasScaling lasWriteWorker::scalingFor(const double min[3], const double max[3], bool degrees,
                                      const InputScaling& inputs, bool held[3])
{
    LasScaling s;
    for (int a = 0; a < 3; ++a) {
        if (held)
            held[a] = true;
        const bool angular = degrees && a < 2;
        const double unit = angular ? 1.0 : 1000.0;
        double scale = angular ? 1e-7 : 0.01;
        double offset = 0.0;
        if (std::isfinite(min[a]) && std::isfinite(max[a]) && min[a] <= max[a]
            && std::fabs(min[a]) < 1e300 && std::fabs(max[a]) < 1e300) {
            // A finer step than the unit's, as LAS inputs store their coordinates and text
            // inputs write their decimals, is kept: coarser steps would move every point. With
            // the inputs' own offset too, when they share one and the points fit, the stored
            // integers stay as they were. x and y changed into another system are no longer in
            // the units the inputs stored.
            const bool sameUnits = a == 2 || !inputs.transformed;
            const bool finer = sameUnits && inputs.stepped > 0 && inputs.finest[a] > 0.0 && inputs.finest[a] < scale;
            if (finer && inputs.keepOffsets && inputs.common
                && fitsRaw(min[a], inputs.stored.offset[a], inputs.stored.scale[a])
                && fitsRaw(max[a], inputs.stored.offset[a], inputs.stored.scale[a])) {
                s.scale[a] = inputs.stored.scale[a];
                s.offset[a] = inputs.stored.offset[a];
                continue;
            }
            const double unitScale = scale;
            if (finer)
                scale = inputs.finest[a];
            offset = std::floor(min[a] / unit) * unit;
            // An inputs' finer step gives way, tenfold at a time, to a span it cannot hold; the
            // unit's step (1 cm, 1e-7 degrees) never does: a coarser one would move every point.
            while (scale < unitScale && !fitsRaw(max[a], offset, scale))
                scale = std::min(scale * 10.0, unitScale);
            // A span the unit's step holds from its middle (longitudes round the globe) is
            // stored from there. Wider spans are left to centreOnMostPoints.
            if (!fitsRaw(max[a], offset, scale)) {
                const double middle = std::floor((min[a] / 2.0 + max[a] / 2.0) / unit) * unit;
                if (fitsRaw(min[a], middle, scale) && fitsRaw(max[a], middle, scale))
                    offset = middle;
            }
            // The inputs' points stay where they lie: the offset goes on their grids, and where
            // the step is no whole part of theirs (0.0125 beside 0.01) or their offsets lie
            // between its steps, a finer one that holds them all is taken where the span fits.
            if (sameUnits && !inputs.grids.empty()) {
                const bool found = onCommonGrid(inputs, a, min[a], max[a], scale, offset);
                if (held)
                    held[a] = found;
            }
        }
        s.scale[a] = scale;
        s.offset[a] = offset;
    }
    return s;
}

bool lasWriteWorker::openOutput(Output& out)
{
    double mx[3];
    double mn[3];
    for (int a = 0; a < 3; ++a) {
        mx[a] = std::numeric_limits<double>::lowest();
        mn[a] = std::numeric_limits<double>::max();
    }
    InputScaling stored;
    lasSystemRecords declared;
    QStringList standardTime, weekTime; // the inputs whose points carry times, by their kind
    std::vector<PointColours::Depth> depths; // of a merge's inputs, in order
    // The output of an input that cannot be read would not be kept: it is not begun, and
    // said not written after the input's own error.
    bool allOpened = true;
    for (const QString& input : out.inputs) {
        cloudReader* reader = openReader(input);
        if (!reader) {
            allOpened = false;
            continue;
        }
        QVector<double> values;
        reader->prepareMinMax();
        reader->getMinMax(values);
        double scale[3], offset[3];
        if (reader->storedScaling(scale, offset))
            stored.take(scale, offset);
        else if (reader->coordinateSteps(scale))
            stored.takeStep(scale);
        // Its WKT reaches PROJ (the keys of a LAS 1.2 output are found from it), and its
        // records go into the output, for the next program to hand to PROJ.
        declared.take(input, lasSystemRecords::judged(input, reader->coordinateSystemRecords()));
        if (const std::optional<bool> standard = reader->standardGpsTime())
            (*standard ? standardTime : weekTime) << input;
        // One colour depth an output: of a merge, each input's is found from its colours.
        if (out.inputs.size() > 1 && values.size() >= 9) {
            std::uint16_t most[3];
            for (int c = 0; c < 3; ++c)
                most[c] = std::uint16_t(std::clamp(values[6 + c], 0.0, 65535.0));
            if (reader->headerSaysColour() && !reader->scanColourMaxima(most)) {
                QVector<double> measured;
                reader->calclulateRgbMinMax();
                reader->getMinMax(measured);
                for (int c = 0; c < 3 && measured.size() >= 9; ++c)
                    most[c] = std::uint16_t(std::clamp(measured[6 + c], 0.0, 65535.0));
            }
            depths.push_back(PointColours::depthOf(most[0], most[1], most[2]));
        }
        reader->closeFile();
        delete reader;
        qCDebug(lcConversion) << values.size();
        if (values.size() < 6) {
            qCDebug(lcConversion) << "bad vector";
            reportHeaderError(outFileName);
            reportHeaderError(out.name);
            out.reported = true;
            return false;
        }
        for (int a = 0; a < 3; ++a) {
            mx[a] = std::max(mx[a], values[a]);
            mn[a] = std::min(mn[a], values[3 + a]);
        }
        qCDebug(lcConversion) << "las writer minmax:" << mx[0] << mx[1] << mx[2] << mn[0] << mn[1] << mn[2];
    }
    if (!allOpened) {
        reportError(out.name, notReadRefusal(out.name));
        out.reported = true;
        return false;
    }

    const bool haveExtremes = mn[0] <= mx[0];
    bool cornersConverted = true;
    if (haveExtremes) {
        cornersConverted = convertCoordsIfNeeded(mx[0], mx[1]);
        cornersConverted = convertCoordsIfNeeded(mn[0], mn[1]) && cornersConverted;
    }

    // A change of system may turn the corners around; the scaling needs the lower values.
    double lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::min(mn[a], mx[a]);
        hi[a] = std::max(mn[a], mx[a]);
    }
    bool degrees = false;
    if (m_geographicOutput)
        degrees = *m_geographicOutput;
    else if (haveExtremes) // no change of system: coordinates that can only be degrees
        degrees = lo[0] >= -180.0 && hi[0] <= 180.0 && lo[1] >= -90.0 && hi[1] <= 90.0;
    // The inputs' extremes hold every point, a stray one too, and a corner that could not be
    // converted is none of the output's. Where they do not settle the units (some points could
    // be degrees, some could not) or the corners failed, the points themselves do: degrees when
    // most of them can be, a stray one never deciding. Their step is then 1e-7 whatever the
    // others: their extent is stored, and the others where they fit the record beside them.
    const bool someDegrees = haveExtremes && lo[0] <= 180.0 && hi[0] >= -180.0 && lo[1] <= 90.0 && hi[1] >= -90.0;
    if (haveExtremes && (!cornersConverted || (!m_geographicOutput && !degrees && someDegrees))) {
        const PointsExtent extent = extentOfPoints(out);
        if (extent.points > 0) {
            std::copy(std::begin(extent.lo), std::end(extent.lo), lo);
            std::copy(std::begin(extent.hi), std::end(extent.hi), hi);
            if (!m_geographicOutput) {
                degrees = 2 * extent.inDegrees > extent.points;
                // Points in degrees beside points in metres far from any degree (not a local
                // grid that runs on past 180 m) are two surveys, and one output holds one
                // unit: that of most of them, and the others are left out.
                constexpr double kUnitsApart = 1000.0;
                out.mixedUnits = extent.inDegrees > 0 && extent.inDegrees < extent.points
                                 && extent.nearestBeyondDegrees > kUnitsApart;
                out.degrees = degrees;
                if (out.mixedUnits && !degrees)
                    for (int a = 0; a < 2; ++a) {
                        lo[a] = extent.metresLo[a];
                        hi[a] = extent.metresHi[a];
                    }
                const LasScaling all = scalingFor(lo, hi, true);
                const auto allFit = [&](int a) {
                    return fitsRaw(lo[a], all.offset[a], all.scale[a]) && fitsRaw(hi[a], all.offset[a], all.scale[a]);
                };
                if (degrees && (out.mixedUnits || !(allFit(0) && allFit(1))))
                    for (int a = 0; a < 2; ++a) {
                        lo[a] = extent.degreesLo[a];
                        hi[a] = extent.degreesHi[a];
                    }
            }
        }
    }
    // Text inputs store no scale: with one among the inputs, or a change of system, the
    // offsets come from what the points span.
    stored.transformed = isTransforming();
    stored.keepOffsets = !stored.transformed && stored.files == out.inputs.size();
    bool held[3] = {true, true, true};
    out.scaling = haveExtremes ? scalingFor(lo, hi, degrees, stored, held) : LasScaling{};
    if (haveExtremes) {
        bool wide[3];
        for (int a = 0; a < 3; ++a)
            wide[a] = !fitsRaw(lo[a], out.scaling.offset[a], out.scaling.scale[a])
                      || !fitsRaw(hi[a], out.scaling.offset[a], out.scaling.scale[a]);
        if (wide[0] || wide[1] || wide[2]) {
            centreOnMostPoints(out, wide, degrees);
            // Where most points lie, on the inputs' grids.
            for (int a = 0; a < 3; ++a)
                if (wide[a] && held[a] && (a == 2 || !stored.transformed) && !stored.grids.empty())
                    held[a] = offsetOnInputGrids(stored, a, out.scaling.scale[a], out.scaling.offset[a],
                                                 out.scaling.offset[a]);
        }
        // A step coarser than an input's, or a grid between an input's points, moves its points:
        // measured while they are written.
        for (int a = 0; a < 3; ++a) {
            const bool sameUnits = a == 2 || !stored.transformed;
            out.coarser[a] = sameUnits && stored.stepped > 0 && stored.finest[a] > 0.0
                             && stored.finest[a] < out.scaling.scale[a] * (1.0 - 1e-9);
            out.offGrid[a] = sameUnits && !out.coarser[a] && !held[a];
            out.inputStep[a] = stored.finest[a];
            out.largestMove[a] = 0.0;
        }
    }

    std::vector<LasVlr> systemRecords = declared.forOutput(
        out.name, isTransforming() ? std::optional<int>(outputCoordsEPSG) : std::nullopt, degrees);
    // 8-bit colours beside 16-bit ones are written as 16-bit ones (255 as 65535): one depth.
    out.colourScale.assign(std::size_t(out.inputs.size()), 1);
    if (std::find(depths.begin(), depths.end(), PointColours::Depth::Bits16) != depths.end()) {
        QStringList scaled, sixteen;
        for (std::size_t i = 0; i < depths.size(); ++i) {
            if (depths[i] == PointColours::Depth::Bits8) {
                out.colourScale[i] = 257;
                scaled << out.inputs.at(qsizetype(i));
            } else if (depths[i] == PointColours::Depth::Bits16) {
                sixteen << out.inputs.at(qsizetype(i));
            }
        }
        if (!scaled.isEmpty())
            noteChange(QStringLiteral("the 8-bit colours of %1 are written as 16-bit ones (times 257), as the output "
                                      "holds the 16-bit colours of %2")
                           .arg(scaled.join(QStringLiteral(", ")), sixteen.join(QStringLiteral(", "))));
    }
    // One kind of GPS time for every point of the output (GpsTimeMerge).
    const GpsTimeMerge times = GpsTimeMerge::of(out.inputs, standardTime, weekTime);
    out.toWeekSeconds = times.toWeekSeconds;
    if (!times.note.isEmpty())
        noteChange(times.note);
    try {
        LasHeader header = LasWriter::newHeader(2, 3, out.scaling);
        header.setGeneratingSoftware("Cindrel");
        if (times.standard)
            header.globalEncoding |= 0x01;
        out.writer = std::make_unique<LasWriter>(LocalPath::toBytes(out.name).toStdString(),
                                                 std::move(header), std::move(systemRecords));
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("ERROR: %1: %2").arg(out.name, userErrorText(e, out.name));
        out.writer.reset();
        return false;
    }
    out.count = 0;
    return true;
}

lasWriteWorker::PointsExtent lasWriteWorker::extentOfPoints(const Output& out)
{
    PointsExtent e;
    for (int a = 0; a < 3; ++a) {
        e.lo[a] = std::numeric_limits<double>::max();
        e.hi[a] = std::numeric_limits<double>::lowest();
    }
    for (int a = 0; a < 2; ++a) {
        e.degreesLo[a] = e.metresLo[a] = std::numeric_limits<double>::max();
        e.degreesHi[a] = e.metresHi[a] = std::numeric_limits<double>::lowest();
    }
    e.nearestBeyondDegrees = std::numeric_limits<double>::max();
    forEachExportedPoint(out, [&](const CCPoint& p) {
        double v[3] = {p.X, p.Y, p.Z};
        if (!convertCoordsIfNeeded(v[0], v[1]))
            return;
        ++e.points;
        for (int a = 0; a < 3; ++a) {
            e.lo[a] = std::min(e.lo[a], v[a]);
            e.hi[a] = std::max(e.hi[a], v[a]);
        }
        if (inDegreeBox(v[0], v[1])) {
            ++e.inDegrees;
            for (int a = 0; a < 2; ++a) {
                e.degreesLo[a] = std::min(e.degreesLo[a], v[a]);
                e.degreesHi[a] = std::max(e.degreesHi[a], v[a]);
            }
        } else {
            for (int a = 0; a < 2; ++a) {
                e.metresLo[a] = std::min(e.metresLo[a], v[a]);
                e.metresHi[a] = std::max(e.metresHi[a], v[a]);
            }
            e.nearestBeyondDegrees =
                std::min(e.nearestBeyondDegrees, std::max(std::fabs(v[0]) - 180.0, std::fabs(v[1]) - 90.0));
        }
    });
    return e;
}

template <class Visit>
void lasWriteWorker::forEachExportedPoint(const Output& out, Visit&& visit)
{
    std::vector<CCPoint> block;
    for (const QString& input : out.inputs) {
        std::unique_ptr<cloudReader> reader(openReader(input));
        if (!reader)
            continue;
        bool more = true;
        while (more) {
            more = reader->blockRead(kBlockSize, block);
            for (const CCPoint& p : block)
                if (exportPoint(p))
                    visit(p);
        }
        reader->closeFile();
    }
}

void lasWriteWorker::centreOnMostPoints(Output& out, const bool wide[3], bool degrees)
{
    // The record holds 2^32 steps around the offset. Points are counted in bins of a 64th of
    // that: any 63 neighbouring bins, from the middle of their lowest and highest point, fit
    // it whatever the bins' alignment. The offset goes in the middle of the 63 that hold the
    // most points, so only the points far from where the survey lies are left out. The axes
    // are judged one after the other, each among the points the axes before it keep: the
    // points kept lie where most do on every axis at once, never where most lie on x but few
    // on z.
    constexpr double kRecordSteps = 4294967296.0;
    constexpr int kBinsPerRecord = 64;
    constexpr std::int64_t kRunBins = kBinsPerRecord - 1;
    constexpr double kMostBins = 4.6e18; // bin numbers of far values, and their differences, stay within 64 bits
    struct Bin {
        qint64 count = 0;
        double lowest = 0.0;
        double highest = 0.0;
    };
    bool placed[3] = {false, false, false}; // the wide axes whose offset is chosen
    for (int a = 0; a < 3; ++a) {
        if (!wide[a])
            continue;
        std::map<std::int64_t, Bin> bins;
        const double binWidth = out.scaling.scale[a] * kRecordSteps / kBinsPerRecord;
        forEachExportedPoint(out, [&](const CCPoint& p) {
            double v[3] = {p.X, p.Y, p.Z};
            if ((wide[0] || wide[1]) && !convertCoordsIfNeeded(v[0], v[1]))
                return;
            for (int b = 0; b < a; ++b)
                if (placed[b] && !fitsRaw(v[b], out.scaling.offset[b], out.scaling.scale[b]))
                    return;
            Bin& bin = bins[std::int64_t(std::clamp(std::floor(v[a] / binWidth), -kMostBins, kMostBins))];
            if (bin.count++ == 0) {
                bin.lowest = bin.highest = v[a];
            } else {
                bin.lowest = std::min(bin.lowest, v[a]);
                bin.highest = std::max(bin.highest, v[a]);
            }
        });
        if (bins.empty())
            continue;
        // The run of bins from `first` up to `last` with the most points, the first of equals.
        qint64 most = -1;
        qint64 inRun = 0;
        double lowest = 0.0;
        double highest = 0.0;
        auto last = bins.begin();
        for (auto first = bins.begin(); first != bins.end(); ++first) {
            for (; last != bins.end() && last->first - first->first < kRunBins; ++last)
                inRun += last->second.count;
            if (inRun > most) {
                most = inRun;
                lowest = first->second.lowest;
                highest = std::prev(last)->second.highest;
            }
            inRun -= first->second.count;
        }
        const double scale = out.scaling.scale[a];
        const double middle = lowest / 2.0 + highest / 2.0;
        const double unit = degrees && a < 2 ? 1.0 : 1000.0;
        double offset = std::floor(middle / unit) * unit;
        if (!fitsRaw(lowest, offset, scale) || !fitsRaw(highest, offset, scale))
            offset = std::floor(middle / scale) * scale;
        out.scaling.offset[a] = offset;
        placed[a] = true;
    }
}

QString lasWriteWorker::classesBeyondFormat(const QString& input, const std::map<std::uint16_t, qint64>& classes)
{
    constexpr int kNamed = 10; // classes named; a survey of more is said to hold more
    qint64 points = 0;
    QStringList named;
    for (const auto& [code, count] : classes) {
        points += count;
        if (named.size() < kNamed)
            named << QString::number(code);
    }
    if (classes.size() > std::size_t(kNamed))
        named << QStringLiteral("and %1 more").arg(classes.size() - std::size_t(kNamed));
    return QStringLiteral("%1 holds %2 point(s) of class%3 %4, which LAS point format 3 cannot hold (classes 0 "
                          "to %5); no class is written as another: the output is not written")
        .arg(input)
        .arg(points)
        .arg(classes.size() > 1 ? QStringLiteral("es") : QString())
        .arg(named.join(QStringLiteral(", ")))
        .arg(kMaxLegacyClass);
}

bool lasWriteWorker::writeInput(Output& out, const QString& input)
{
    cloudReader* reader = openReader(input);
    if (!reader)
        return false;
    std::vector<CCPoint> block;
    block.reserve(kBlockSize);
    out.points.reserve(kBlockSize);
    qint64 lost = 0;
    double firstLost[3] = {0.0, 0.0, 0.0};
    qint64 otherUnits = 0; // points of the unit the output does not hold (Output::mixedUnits)
    double firstOther[3] = {0.0, 0.0, 0.0};
    bool measured[3];
    for (int a = 0; a < 3; ++a)
        measured[a] = out.coarser[a] || out.offGrid[a];
    const bool measureMoves = measured[0] || measured[1] || measured[2];
    const qsizetype inputIndex = out.inputs.indexOf(input);
    const int colourScale = inputIndex >= 0 && std::size_t(inputIndex) < out.colourScale.size()
                                ? out.colourScale[std::size_t(inputIndex)]
                                : 1;
    const bool toWeekSeconds = inputIndex >= 0 && std::size_t(inputIndex) < out.toWeekSeconds.size()
                               && out.toWeekSeconds[std::size_t(inputIndex)];
    // Points of classes the output's point format cannot hold, by class as the input holds it.
    std::map<std::uint16_t, qint64> beyondFormat;
    bool more = true;
    while (more && !out.failed) {
        more = reader->blockRead(kBlockSize, block);
        filterAndConvert(block);
        out.points.clear();
        for (const CCPoint& p : block) {
            if (p.classification > kMaxLegacyClass) {
                ++beyondFormat[p.classification];
                continue;
            }
            if (out.mixedUnits && inDegreeBox(p.X, p.Y) != out.degrees) {
                if (otherUnits++ == 0) {
                    firstOther[0] = p.X;
                    firstOther[1] = p.Y;
                    firstOther[2] = p.Z;
                }
                continue;
            }
            if (!fitsRaw(p.X, out.scaling.offset[0], out.scaling.scale[0])
                || !fitsRaw(p.Y, out.scaling.offset[1], out.scaling.scale[1])
                || !fitsRaw(p.Z, out.scaling.offset[2], out.scaling.scale[2])) {
                if (lost++ == 0) {
                    firstLost[0] = p.X;
                    firstLost[1] = p.Y;
                    firstLost[2] = p.Z;
                }
                continue;
            }
            if (measureMoves) {
                const double v[3] = {p.X, p.Y, p.Z};
                for (int a = 0; a < 3; ++a)
                    if (measured[a]) {
                        const double s = out.scaling.scale[a], o = out.scaling.offset[a];
                        const double move = std::fabs(std::nearbyint((v[a] - o) / s) * s + o - v[a]);
                        out.largestMove[a] = std::max(out.largestMove[a], move);
                    }
            }
            LasPoint& q = out.points.emplace_back();
            q.x = p.X;
            q.y = p.Y;
            q.z = p.Z;
            q.intensity = p.intens;
            q.classification = p.classification;
            q.red = std::uint16_t(p.R * colourScale);
            q.green = std::uint16_t(p.G * colourScale);
            q.blue = std::uint16_t(p.B * colourScale);
            q.gpsTime = toWeekSeconds ? weekSecondsOfStandardTime(p.gpsTime) : p.gpsTime;
            q.pointSourceId = p.pointSourceId;
            q.scanAngle = p.scanAngle;
            q.returnNumber = p.returnNumber;
            q.numberOfReturns = p.numberOfReturns;
            q.userData = p.userData;
            q.classFlags = p.classFlags;
            q.scanDirection = p.scanDirection;
            q.edgeOfFlightLine = p.edgeOfFlightLine;
        }
        if (!beyondFormat.empty())
            break;
        try {
            out.writer->writePoints(out.points.data(), out.points.size());
            out.count += qint64(out.points.size());
        } catch (const std::exception& e) {
            reportError(out.name, userErrorText(e, out.name));
            out.failed = true;
        }
    }
    if (!beyondFormat.empty()) {
        // No class is written as another one: the output is not written. The rest of the input
        // is read only to name every class it holds that the output cannot, and how many points.
        while (more) {
            more = reader->blockRead(kBlockSize, block);
            for (const CCPoint& p : block)
                if (p.classification > kMaxLegacyClass && exportPoint(p))
                    ++beyondFormat[p.classification];
        }
        out.failed = true;
        reportError(out.name, classesBeyondFormat(input, beyondFormat) + earlierKept(out.name));
    }
    const bool readOk = reader->errorText().isEmpty();
    finishReader(reader, input);
    const auto text = [](double v) { return QString::number(v, 'g', 12); };
    if (otherUnits > 0 && beyondFormat.empty())
        leaveOut(otherUnits,
                 QStringLiteral("%1 point(s) of %2 lie in %3 among points in %4, and one output holds one of the "
                                "two (degrees: x within -180 to 180, y within -90 to 90; the first at %5 %6 %7)")
                     .arg(otherUnits)
                     .arg(input, out.degrees ? QStringLiteral("metres") : QStringLiteral("degrees"),
                          out.degrees ? QStringLiteral("degrees") : QStringLiteral("metres"), text(firstOther[0]),
                          text(firstOther[1]), text(firstOther[2])));
    if (lost > 0 && beyondFormat.empty()) {
        // The rest keep their steps; whether the output may be written without these is the
        // output's to judge (keepOutput), from all its inputs.
        leaveOut(lost, QStringLiteral("%1 point(s) of %2 lie too far from the others to be stored with them at "
                                      "steps of %3 (x y), %4 (z) (the first at %5 %6 %7)")
                           .arg(lost)
                           .arg(input, text(out.scaling.scale[0]), text(out.scaling.scale[2]), text(firstLost[0]),
                                text(firstLost[1]), text(firstLost[2])));
    }
    return readOk;
}

bool lasWriteWorker::closeOutput(Output& out)
{
    if (out.failed)
        return false;
    try {
        out.writer->close();
    } catch (const std::exception& e) {
        reportError(out.name, userErrorText(e, out.name));
        return false;
    }
    // Said once the file is complete, as its header holds them: the extremes of the points
    // written, as stored (not the inputs', which hold the points left out, nor corners of
    // the input system).
    const LasHeader& h = out.writer->header();
    const double hi[3] = {h.maxX, h.maxY, h.maxZ};
    const double lo[3] = {h.minX, h.minY, h.minZ};
    const auto line = [&](const char* label, const double v[3]) {
        QByteArray text = label;
        for (int a = 0; a < 3; ++a)
            text += (a ? " " : "") + extremeText(v[a], out.scaling.scale[a]);
        return text + " \n";
    };
    const QByteArray extremes = line("max:", hi) + line("min:", lo) + "writing header completed\n";
    out.writer.reset();
    printOut(extremes);
    QStringList moved;
    const auto number = [](double v) { return QString::number(v, 'g', 6); };
    for (int a = 0; a < 3; ++a)
        if (out.coarser[a] && moveIsSaid(out.largestMove[a], out.inputStep[a]))
            moved << QStringLiteral("%1 at steps of %2 where the inputs hold steps of %3 (a point moves by up to %4)")
                         .arg(QLatin1Char("xyz"[a]))
                         .arg(number(out.scaling.scale[a]), number(out.inputStep[a]),
                              QString::number(out.largestMove[a], 'g', 2));
    if (!moved.isEmpty())
        noteChange(QStringLiteral("the LAS record's 32-bit coordinates cannot hold the span of the points at "
                                  "their own steps: they are stored %1")
                       .arg(moved.join(QStringLiteral(", "))));
    QStringList offGrid;
    for (int a = 0; a < 3; ++a)
        if (out.offGrid[a] && moveIsSaid(out.largestMove[a], out.scaling.scale[a]))
            offGrid << QStringLiteral("%1 by up to %2 (on steps of %3 from %4)")
                           .arg(QLatin1Char("xyz"[a]))
                           .arg(QString::number(out.largestMove[a], 'g', 2), number(out.scaling.scale[a]),
                                QString::number(out.scaling.offset[a], 'g', 15));
    if (!offGrid.isEmpty())
        noteChange(QStringLiteral("no grid of steps the LAS record holds over the span lies on every input's points "
                                  "(their offsets lie between one another's steps): points are moved, %1, and points "
                                  "nearer than that may fall on one")
                       .arg(offGrid.join(QStringLiteral(", "))));
    reportOutputDone(out.count, out.name, out.inputs);
    return true;
}

void lasWriteWorker::convertToOne()
{
    Output out;
    out.name = outFileName;
    out.inputs = inFilesList;
    beginOutput();
    if (!openOutput(out)) {
        if (!out.reported) {
            qCDebug(lcConversion) << "can't open to write";
            reportError(outFileName, QStringLiteral("can't open file to write"));
        }
        return;
    }
    bool allRead = true;
    for (const QString& input : inFilesList) {
        if (!writeInput(out, input))
            allRead = false;
        if (out.failed)
            return;
    }
    // Not closed, the writer's temporary goes with it and an earlier file stays.
    if (keepOutput(out.name, out.count, allRead))
        closeOutput(out);
}

void lasWriteWorker::convertOnePerInput()
{
    for (const QString& input : inFilesList) {
        // No output is made for an input that cannot be read (openOutput says why): an empty
        // file would look like a converted empty cloud.
        Output out;
        out.name = getOutFileName(input, outFileName);
        out.inputs = QStringList{input};
        beginOutput();
        // An output not written is said (its input's error, or its own) and the run goes on:
        // every input gets its outcome, and the exit code says that one was not written.
        if (!openOutput(out)) {
            if (!out.reported) {
                qCDebug(lcConversion) << "can't open to write";
                reportError(out.name, QStringLiteral("can't open file to write"));
            }
            continue;
        }
        const bool readOk = writeInput(out, input);
        if (out.failed)
            continue;
        if (keepOutput(out.name, out.count, readOk))
            closeOutput(out);
    }
}

void lasWriteWorker::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    m_geographicOutput = outputIsGeographic();
    if (outFileName.contains(QLatin1Char('*')))
        convertOnePerInput();
    else
        convertToOne();
}
