#pragma once
// The selected points of one source file, each point id once, in the order they were added,
// with the values read at selection time and a rectangle (relative to the global origin) that
// covers them with a margin of 1. Points are reached by their place k (0 .. size()-1, the
// order of getIds()) or by id; the table from id to place is made on the first lookup by id,
// so a selection walked in order costs no more than its values. The values are kept in
// blocks of a fixed number of points, so that a growing selection never moves or doubles
// what it holds.
//
// A large read pass may be kept by id and class alone (addPassPoints): its coordinates,
// colours, intensities and last-return flags, which a class edit never changes, are read
// again through a copy of the provider the first time one of them is asked for, and checked
// point by point against the ids kept. Ids and classes are always those of selection time.
// Should the cloud have changed in between (another cache, other points), that first access
// throws std::runtime_error naming the file. GUI thread only.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsProvider.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

struct PointsBuffer;

class FileSelection {
public:
    explicit FileSelection(QString fileName) : fileName(std::move(fileName)) {}

    QString getFileName() const { return fileName; }
    bool isEmpty() const { return count == 0; }
    int size() const { return int(count); }
    // Every caller walks a selection in this order.
    QList<unsigned int> getIds() const;

    // By place k, 0 .. size()-1; each pointer reaches one point's values only.
    unsigned int idAt(int k) const { return block(k).ids[slot(k)]; }
    const ClassCode* classAt(int k) const { return block(k).classes + slot(k); }
    const float* coordsAt(int k) const { return values(k).coords + 3 * slot(k); }
    const SRGBA* colorAt(int k) const { return values(k).colors + slot(k); }
    const float* intensityAt(int k) const { return values(k).intensities + slot(k); }
    const bool* isLastAt(int k) const { return values(k).isLasts + slot(k); }

    // By id; only for ids of getIds().
    const float* getCoords(const unsigned int& id) const { return coordsAt(placeOf(id)); }
    const SRGBA* getColor(const unsigned int& id) const { return colorAt(placeOf(id)); }
    const float* getIntensity(const unsigned int& id) const { return intensityAt(placeOf(id)); }
    const ClassCode* getClass(const unsigned int& id) const { return classAt(placeOf(id)); }
    const bool* getIsLast(const unsigned int& id) const { return isLastAt(placeOf(id)); }

    // A point whose id is already selected changes nothing.
    void addPoint(const float* coords, const SRGBA* color, const float* intens, const ClassCode* clas,
                  const unsigned int* id, const bool* isLast);
    // The points at the given places of a buffer read with every data type and point ids
    // (colours and intensities may be absent: zeros then), as addPoint adds them one by one.
    void addPoints(const PointsBuffer& buffer, const int* places, int n);

    // A read pass kept by id and class: `replay` is a provider copy that has not read yet
    // and whose pass, started as the one that delivers the buffers (`planes`, `context`,
    // portions of `portion`; it reads every data type, the buffers need only coordinates,
    // classes and ids), delivers the same points in the same order. Every buffer of the pass
    // goes to addPassPoints, also those with no point taken, then endPass(). The points are
    // added as addPoints would.
    void beginPass(PointsProviderPtr replay, Planes planes, const PointsReadContext& context, int portion);
    void addPassPoints(const PointsBuffer& buffer, const int* places, int n);
    void endPass();

    // All zeros while empty.
    SDoubleRect getBoundingRect() const { return rect.value_or(SDoubleRect{}); }

private:
    static constexpr int kBlockBits = 16;
    static constexpr int kBlockPoints = 1 << kBlockBits;
    // The ids and classes of kBlockPoints points (the first block grows up to that as points
    // come) in one allocation, the other values in a second one, made when they are known.
    struct Free {
        void operator()(char* p) const;
    };
    using Memory = std::unique_ptr<char, Free>;
    struct Values {
        explicit Values(int capacity);
        // Point i of a buffer (colours and intensities may be absent: zeros then) at slot s.
        void store(size_t s, const PointsBuffer& buffer, int i);
        Memory memory;
        float* coords;
        SRGBA* colors;
        float* intensities;
        bool* isLasts;
    };
    struct Block {
        // Ids and classes at `keys` (room for capacity points, not owned), or in memory of its own.
        explicit Block(int capacity, char* keys = nullptr);
        int capacity;
        Memory memory;
        unsigned int* ids;
        ClassCode* classes;
        std::optional<Values> values;
    };
    // A pass whose other values are still to be read.
    struct Pass {
        PointsProviderPtr replay;
        Planes planes;
        PointsReadContext context;
        int portion = 0;
        qint64 firstPlace = 0;
        qint64 endPlace = 0;
        qint64 examined = 0;
        std::vector<int> bufferSizes;
        std::vector<quint64> taken; // one bit per point of the pass, in reading order
    };

    const Block& block(int k) const { return blocks[size_t(k) >> kBlockBits]; }
    const Values& values(int k) const
    {
        if (!pending.empty())
            readPendingValues();
        return *block(k).values;
    }
    static size_t slot(int k) { return size_t(k) & (kBlockPoints - 1); }
    // Room for one more point; returns its block (with room for values when withValues).
    Block& roomForOne(bool withValues);
    // Room for the ids and classes of a full block, cut from the current slab.
    char* keysFromSlab();
    // False when the id is already selected; marks it otherwise.
    bool markNew(unsigned int id);
    void makeRoomForIds(const PointsBuffer& buffer, const int* places, int n);
    void coverPoint(const float* xyz);
    int placeOf(unsigned int id) const;
    // Reads the values of every pending pass again (const: the values were due at selection).
    void readPendingValues() const;
    void readPass(Pass& pass) const;

    QString fileName;
    // The ids and classes of full blocks come from slabs of several blocks (the more blocks,
    // the larger, up to 16): a large selection takes its memory in a few big pieces, which
    // the system may hand out in large pages, much faster than page by page.
    std::vector<Memory> keySlabs;
    char* slabNext = nullptr;
    int slabBlocksLeft = 0;
    mutable std::vector<Block> blocks; // values of pending passes are filled in on first access
    qint64 count = 0;
    std::vector<quint64> selected;  // one bit per id: already added
    mutable QHash<unsigned int, int> places; // id -> place, made on the first lookup by id
    std::optional<SDoubleRect> rect;
    mutable std::vector<Pass> pending; // the last one may be open (between beginPass and endPass)
    bool passOpen = false;
};

using FileSelectionPtr = QSharedPointer<FileSelection>;
// Source name -> that file's selection; holds no empty selection.
using SelectionResult = QMap<QString, FileSelectionPtr>;
