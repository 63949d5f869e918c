#pragma once
// Writes LAS files (LAZ for a name ending in ".laz", when the LAS layer can compress),
// point format 3, through the project's LAS layer: one output for all inputs, or one per
// input for an output name with "*". Every field of a LAS input that format 3 holds is
// carried (GPS time, returns, scan angle and bits, user data, point source, class flags).
// The header's scale is the output unit's step (0.01 for metres, 1e-7 for degrees) with
// offsets just below the data's minima, unless the inputs hold a finer step (a LAS input's
// scale, a text input's decimals), which is kept (with the LAS inputs' offset when they share
// one); where the 32-bit record cannot hold the span at that step it is made coarser tenfold
// at a time, down to the unit's, and said with the largest move of a point. The grid lies on
// the inputs' grids: the coarsest common one, found from their exact decimals (0.0025 for inputs
// at 0.0125 and 0.01; 0.001 from 500000 for 0.01 from 500000.005 beside 0.003 from 500000), from
// the span's middle where the record needs it, so that every point stays where it lies; only
// where none holds them all and the span is the largest move said per axis. Coordinates are rounded to the nearest step. x and y are degrees after a change into a geographic system,
// and otherwise when most of the points lie within -180..180 and -90..90: a stray point never
// makes degrees metres. Points in degrees beside points in metres far from them are two
// surveys: the unit of most of them is written, the others are left out (and so the output
// refused unless they are few). The unit's step is never made coarser for a span the 32-bit
// record cannot hold: the offset then lies where most points are, and the points too far from
// them to be stored with them are left out, the others keeping their step; the output is
// written only when those are few (writeWorker::keepOutput). The extremes printed are those
// of the points written, as the header holds them.
// Each output is written beside its target and renamed over it when complete.
// The output declares its coordinate system: after a change of system by GeoTIFF keys naming
// the output EPSG code; otherwise by the records of its LAS inputs, when those that declare
// one agree (inputs that disagree are warned of, and the output declares none).
#include "cindrel/DecimalGrid.h"
#include "cindrel/writeWorker.h"

#include "las/LasRecordCodec.h"

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>

class LasWriter;

class lasWriteWorker : public writeWorker {
    Q_OBJECT
public:
    explicit lasWriteWorker(QObject* parent = nullptr);
    ~lasWriteWorker() override;

    void convert(QString fName, QStringList fileList, QList<int> classes) override;
    QStringList keptFields() const override;
    QString outputHolds() const override;

    // Scale and offset for data spanning min..max on each axis (x, y, z): x and y at 1e-7
    // in degrees or 0.01 otherwise, z at 0.01; each offset a whole number (of thousands for
    // metres) at or below the minimum, or in the middle of a span that fits 32 bits only
    // from there. A span that does not fit even so keeps the step (centreOnMostPoints).
    static LasScaling scalingFor(const double min[3], const double max[3], bool degrees);

    // How the LAS inputs of one output store their coordinates.
    struct InputScaling {
        int files = 0;                     // inputs that told their scaling
        int stepped = 0;                   // inputs that told their step (LAS and text)
        double finest[3] = {0.0, 0.0, 0.0}; // the finest of their steps
        bool common = true;                // all with the scale and offset of `stored`
        LasScaling stored;                 // the first one's
        bool transformed = false;          // x and y go into another system
        bool keepOffsets = false;          // every input told it, and no change of system
        // Each input's grid: its steps, and the offset its points lie on (0 for a text's
        // decimals).
        struct Grid {
            double step[3];
            double offset[3];
        };
        std::vector<Grid> grids;
        void take(const double scale[3], const double offset[3]);
        void takeStep(const double step[3]);
        // The coarsest grid on `axis` that every input's grid lies on; none where none is found.
        std::optional<DecimalGrid> commonGrid(int axis) const;
    };
    // The same, keeping the inputs' finer steps (and their common offset when allowed and
    // the span fits): a merge is never coarser than its finest input where the record holds
    // its span. The grid (scale and offset) of each axis holds every input's point where it
    // lies whenever one can: its step a whole part of each input's step, its offset on each
    // input's grid (a finer step where no other holds them all and the span allows).
    // `held` (when given) says per axis whether it does.
    static LasScaling scalingFor(const double min[3], const double max[3], bool degrees,
                                 const InputScaling& inputs, bool held[3] = nullptr);
    // The offset near `near` whose grid of `step` holds every input grid on `axis`, in
    // `offset`; false (offset unchanged) where none does (`step` no whole part of their common
    // step).
    static bool offsetOnInputGrids(const InputScaling& inputs, int axis, double step, double near,
                                   double& offset);

private:
    struct Output;
    // Extremes, header and library writer of one output; false (reported) when not opened.
    bool openOutput(Output& out);
    // For each `wide` axis (its span beyond what the 32-bit record holds at its step): the
    // offset of a window of the record that holds the most points (at a whole unit in the
    // middle of them, where they allow), from a pass over the inputs, so that only the points
    // far from those are left out. Each axis after the first counts only the points the axes
    // before it keep.
    void centreOnMostPoints(Output& out, const bool wide[3], bool degrees);
    // What a pass over the output's points finds, those that pass the class filter, in the
    // output system (points whose change fails are not counted).
    struct PointsExtent {
        qint64 points = 0;
        double lo[3], hi[3];
        qint64 inDegrees = 0; // x within -180..180 and y within -90..90
        double degreesLo[2], degreesHi[2];
        double metresLo[2], metresHi[2]; // of the others
        double nearestBeyondDegrees = 0.0; // how far the nearest of the others lies beyond that box
    };
    // Whether a point lies where degrees can (x within -180..180, y within -90..90).
    static bool inDegreeBox(double x, double y) { return std::fabs(x) <= 180.0 && std::fabs(y) <= 90.0; }
    PointsExtent extentOfPoints(const Output& out);
    // Hands `visit` every point of the output's inputs that passes the class filter, input
    // after input, as the readers give them.
    template <class Visit>
    void forEachExportedPoint(const Output& out, Visit&& visit);
    // Writes the points of one input into the output; false when the output failed. A point
    // of a class above what point format 3 holds fails the output (no class is written as
    // another), said with every such class of the input and their points.
    bool writeInput(Output& out, const QString& input);
    // What is said of `input` holding points of `classes` (class: points) that the output's
    // point format cannot hold.
    static QString classesBeyondFormat(const QString& input, const std::map<std::uint16_t, qint64>& classes);
    bool closeOutput(Output& out);
    void convertToOne();
    void convertOnePerInput();

    std::optional<bool> m_geographicOutput;
};
