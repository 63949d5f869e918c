#pragma once
// Writes all inputs together into one cube cache: the cube files (base name + "_x_y_z.cache")
// with the ".hdr", ".box" and ".classList" companions, named after the output's directory
// and its whole file name but the ".cache" (site.v2.cache: site.v2.box, site.v2_0_0_0.cache).
// The extremes and the number of points fix the cube edge and the colours; the points are
// streamed, relative to the first point, into the cube builder (the records of uncompressed
// LAS files read and decoded on the builder's indexing threads). When every input's header tells its count and extent (LAS), these come from the
// headers and the points are read once; when the points turn out to hold other than the
// headers claim in what decides the cache, a first pass gathers the extremes and the points are
// stored again. Other inputs always get the first pass. The files are the same either way. Then
// every cube is shuffled, and the summary, the class list and the header copy come last. No
// class filter and no change of system apply here. When the inputs are uncompressed LAS files
// read on the headers' guess, the points of each cube are counted first (a quick parallel pass
// over the records), so that a cube is shuffled, and starts going to disk, as soon as the build
// has given it all its points, while the rest is built; the files are the same.
//
// The files of a cache are replaced as one set (SafeFileSet): the cubes are built in the set's
// work folder beside the target, and the set replaces the files of an earlier cache of the same
// base name (and removes its cubes the new one lacks) only once the new cache is whole. A failed
// or interrupted conversion leaves the earlier cache as it was; what a killed one left is
// removed, or its replacement finished, by the next conversion to that name.
#include "cindrel/PointFields.h"
#include "cindrel/writeWorker.h"
#include "pointread/PointColours.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CubeDigests;
class PointCacheRandomizer;
class SafeFileSet;
struct SCountedCubes;

class cacheWriter : public writeWorker {
    Q_OBJECT
public:
    explicit cacheWriter(QObject* parent = nullptr);

    void convert(QString fName, QStringList fileList, QList<int> classes) override;

    // The cube edge for n points spanning dx, dy, dz: about one cube below 500,000 points,
    // about eight below 5,000,000, else about 50 (the cube root of the volume / 50). A zero
    // edge (a flat or single-point cloud) falls back to the area, then the largest extent,
    // then 1.
    static double cubeSizeFor(qint64 n, double dx, double dy, double dz);
    // base directory + "/" + the output's file name without its ".cache" (a name that is
    // ".cache" alone stays whole).
    static QString baseName(const QString& outputName);
    // No file bears the output's name: its summary and its cubes do.
    QString filesWritten(const QString& output) const override;
    // Called with the base name the cache is built under in its work folder, once the folder is
    // made and before the points are stored (tests: something to stand in a cube's way).
    void setWorkFolderReady(std::function<void(const QString& workBase)> ready)
    {
        m_workFolderReady = std::move(ready);
    }
    // Cubes shuffled at once (0, the default: one per 256 Ki points, at most one per hardware
    // thread). The files are the same for every count.
    void setShuffleThreads(int threads) { m_shuffleThreads = threads; }
    // Threads the cubes are built on (0, the default: one per 256 Ki points, at most
    // ParallelCubeBuilder::defaultThreads()). The files are the same for every count.
    void setBuildThreads(int threads) { m_buildThreads = threads; }
    // Whether the headers may stand in for the first pass (the default); false: always two passes.
    void setFirstPassFromHeaders(bool on) { m_headersFirst = on; }
    // Whether cubes are counted before the build and shuffled as it finishes them (on by
    // default); off, every cube is shuffled after the build. The files are the same.
    void setShuffleWhileBuilding(bool on) { m_shuffleWhileBuilding = on; }
    // Cubes of the last conversion shuffled while it was being built.
    int cubesShuffledWhileBuilding() const { return m_shuffledWhileBuilding; }

public slots:
    void onBuilderMessage(QString message, QString fName);

public:
    // What the first pass gathers from one input, found while its points are stored (by the
    // threads that prepare them, and gathered from those).
    struct InputExtremes;

protected:
    // The cube files and companions: none of them is a point file a reader takes.
    QStringList plannedOutputs() const override { return {}; }
    // The companions and the cubes of an earlier cache of the same base name (of each output's,
    // for a name with "*").
    QStringList replacedFiles() const override;
    // A cache is its base name, the folder's spelling aside.
    QString outputIdentity(const QString& output) const override { return fileIdentity(baseName(output)); }
    // Where a companion or a cube of a cache of that name is there.
    QString earlierKept(const QString& name) const override;
    // As the set refuses its members: also a link, as it replaces the files in their folder.
    std::string outputRefusal(const std::string& path) const override;
    QStringList keptFields() const override
    {
        return {PointFields::intensity(), PointFields::colour(), PointFields::classes()};
    }
    QString outputHolds() const override { return QStringLiteral("a cache holds x, y, z, intensity, colour and class"); }

private:
    enum class Stored { Done, NothingRead, HeadersWrong };

    // One cache of the inputs in inFilesList, named outFileName.
    void convertToOne();

    bool gatherExtremes();
    // The first pass's values from the inputs' headers, but for the colours; false when an
    // input's header does not tell them.
    bool guessExtremes();
    // The colours of input `input` for the guess: their maxima as measured (null: not
    // measured, so 16-bit when its point format has colours).
    void takeColours(qsizetype input, const std::uint16_t* measured, bool colour);
    // The colours of every input for the guess, from a scan of its records where one can be had.
    void guessColours();
    // Whether the points' own extremes give the cache the guess gave. When every input was
    // read they replace the guess either way (and m_extremesFromPoints says so).
    bool acceptGuess(const std::vector<InputExtremes>& inputs);
    void warnIfFlat();
    // The cubes of the cache at `base` and the points of each, counted from the inputs' records
    // with the cube edge chosen and the first point as origin, as the build will find them;
    // null when an input is not an uncompressed LAS file or cannot be read to its end (the
    // build finds and says what is wrong). `colour`: whether each input's point format has
    // colours.
    std::unique_ptr<SCountedCubes> countCubes(const QString& base, std::vector<bool>& colour) const;
    // With `counted` (for this store's edge), each cube finished is handed to `early`.
    // The finest coordinate step of an input just stored, into m_step.
    void takeStep(const cloudReader& reader);
    Stored storePoints(const QString& base, const SCountedCubes* counted = nullptr,
                       PointCacheRandomizer* early = nullptr);
    // One store of the points (cindrel/cacheStore.h).
    class Store;
    // Threads worth giving a cloud of `points`, at most `machineShare`.
    static int threadsFor(qint64 points, int machineShare);
    static int machineThreads();
    // Cubes shuffled at once while the build goes on (the others' threads want the cores).
    static int earlyShuffleThreads();
    static bool mostPointsHeld(const SCountedCubes& counted, qint64 heldPoints);
    void setUpShuffle(PointCacheRandomizer& randomizer, const QString& base, qint64 points);
    QByteArray boxRecord() const;   // .box
    QVector<int> classCodes() const; // .classList
    QByteArray headerCopy() const;  // .hdr
    // Commits the cache built in the set's work folder as the cache at `base`: its cubes, then
    // the companions (the header copy last), in place of the earlier cache's files, whose cubes
    // the new cache lacks go with it.
    // `written`: the digests the shuffle took of the cubes (the check record's).
    void replaceCache(SafeFileSet& set, const QString& base, const CubeDigests& written);

    // The colour rule the viewer's conversion shares, on the largest red, green and blue the
    // readers found (m_rgbMax for all inputs together: whether the cache carries colour).
    static PointColours::Depth colourDepth(const double most[3]);
    bool coloured() const { return colourDepth(m_rgbMax) != PointColours::Depth::None; }

    double m_max[3];
    double m_min[3];
    double m_rgbMax[3];
    double m_rgbMin[3];
    double m_iMax = 0.0;
    double m_iMin = 0.0;
    QString m_work;       // the base name the cache is built under, in the set's work folder
    QString m_progressName; // and the one its progress names
    bool m_holdingCubes = false; // this build holds most cubes in memory until they are whole
    qint64 m_count = 0;   // from the first pass
    qint64 m_stored = 0;  // by the second pass
    bool m_allInputsRead = true;
    double m_cubeSize = 0.0;
    SVector3d m_origin; // where the first points stored lie (CacheOrigin)
    double m_step[3] = {1.0, 1.0, 1.0}; // the finest step the inputs stored hold their coordinates to
    std::map<int, qint64> m_classes; // points per class code as the inputs hold it (0 to 65535)
    // The highest class code the inputs stored can carry (a LAS class byte, a text line's
    // 16-bit class), for the cache's check record.
    std::uint16_t m_highestClass = 255;
    std::vector<int> m_colourShifts; // per input: 8 for 16-bit colours, else 0
    int m_shuffleThreads = 0;
    int m_buildThreads = 0;
    bool m_headersFirst = true;
    bool m_shuffleWhileBuilding = true;
    int m_shuffledWhileBuilding = 0;
    bool m_guessing = false; // the extremes are the headers' guess, checked by storePoints
    bool m_extremesFromPoints = false; // the extremes were taken from every point by a store
    std::function<void(const QString&)> m_workFolderReady;
};
