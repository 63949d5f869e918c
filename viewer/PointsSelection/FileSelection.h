#pragma once
// The selected points of one source file, each point id once, in the order they were added,
// with the values read at selection time and a rectangle (relative to the global origin) that
// covers them with a margin of 1. Points are reached by their place k (0 .. size()-1, the
// order of getIds()) or by id; the table from id to place is made on the first lookup by id,
// so a selection walked in order costs no more than its values. The values are kept in
// blocks of a fixed number of points, so that a growing selection never moves or doubles
// what it holds. GUI thread only.
#include "Common/GeometryStructs.h"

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
    const float* coordsAt(int k) const { return block(k).coords + 3 * slot(k); }
    const SRGBA* colorAt(int k) const { return block(k).colors + slot(k); }
    const float* intensityAt(int k) const { return block(k).intensities + slot(k); }
    const short* classAt(int k) const { return block(k).classes + slot(k); }
    const bool* isLastAt(int k) const { return block(k).isLasts + slot(k); }

    // By id; only for ids of getIds().
    const float* getCoords(const unsigned int& id) const { return coordsAt(placeOf(id)); }
    const SRGBA* getColor(const unsigned int& id) const { return colorAt(placeOf(id)); }
    const float* getIntensity(const unsigned int& id) const { return intensityAt(placeOf(id)); }
    const short* getClass(const unsigned int& id) const { return classAt(placeOf(id)); }
    const bool* getIsLast(const unsigned int& id) const { return isLastAt(placeOf(id)); }

    // A point whose id is already selected changes nothing.
    void addPoint(const float* coords, const SRGBA* color, const float* intens, const short* clas,
                  const unsigned int* id, const bool* isLast);
    // The points at the given places of a buffer read with every data type and point ids
    // (colours and intensities may be absent: zeros then), as addPoint adds them one by one.
    void addPoints(const PointsBuffer& buffer, const int* places, int n);
    // All zeros while empty.
    SDoubleRect getBoundingRect() const { return rect.value_or(SDoubleRect{}); }

private:
    static constexpr int kBlockBits = 16;
    static constexpr int kBlockPoints = 1 << kBlockBits;
    // The values of kBlockPoints points (the first block grows up to that as points come), in
    // one allocation.
    struct Block {
        explicit Block(int capacity);
        struct Free {
            void operator()(char* p) const;
        };
        int capacity;
        std::unique_ptr<char, Free> memory;
        float* coords;
        SRGBA* colors;
        float* intensities;
        short* classes;
        unsigned int* ids;
        bool* isLasts;
    };
    const Block& block(int k) const { return blocks[size_t(k) >> kBlockBits]; }
    static size_t slot(int k) { return size_t(k) & (kBlockPoints - 1); }
    // Room for one more point; returns its block.
    Block& roomForOne();
    // False when the id is already selected; marks it otherwise.
    bool markNew(unsigned int id);
    void coverPoint(const float* xyz);
    int placeOf(unsigned int id) const;

    QString fileName;
    std::vector<Block> blocks;
    qint64 count = 0;
    std::vector<quint64> selected;  // one bit per id: already added
    mutable QHash<unsigned int, int> places; // id -> place, made on the first lookup by id
    std::optional<SDoubleRect> rect;
};

using FileSelectionPtr = QSharedPointer<FileSelection>;
// Source name -> that file's selection; holds no empty selection.
using SelectionResult = QMap<QString, FileSelectionPtr>;
