#pragma once
// The selected points of one source file, each point id once, in the order they were added,
// with the values read at selection time and a rectangle (relative to the global origin) that
// covers them with a margin of 1. Points are reached by their place k (0 .. size()-1, the
// order of getIds()) or by id; the table from id to place is made on the first lookup by id,
// so a selection walked in order costs no more than its values. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <optional>
#include <vector>

class FileSelection {
public:
    explicit FileSelection(QString fileName) : fileName(std::move(fileName)) {}

    QString getFileName() const { return fileName; }
    bool isEmpty() const { return order.isEmpty(); }
    int size() const { return int(order.size()); }
    // Every caller walks a selection in this order.
    QList<unsigned int> getIds() const { return order; }

    // By place k, 0 .. size()-1.
    unsigned int idAt(int k) const { return order[k]; }
    const float* coordsAt(int k) const { return coords.constData() + 3 * k; }
    const SRGBA* colorAt(int k) const { return colors.constData() + k; }
    const float* intensityAt(int k) const { return intensities.constData() + k; }
    const short* classAt(int k) const { return classes.constData() + k; }
    const bool* isLastAt(int k) const { return isLasts.constData() + k; }

    // By id; only for ids of getIds().
    const float* getCoords(const unsigned int& id) const { return coordsAt(placeOf(id)); }
    const SRGBA* getColor(const unsigned int& id) const { return colorAt(placeOf(id)); }
    const float* getIntensity(const unsigned int& id) const { return intensityAt(placeOf(id)); }
    const short* getClass(const unsigned int& id) const { return classAt(placeOf(id)); }
    const bool* getIsLast(const unsigned int& id) const { return isLastAt(placeOf(id)); }

    // A point whose id is already selected changes nothing.
    void addPoint(const float* coords, const SRGBA* color, const float* intens, const short* clas,
                  const unsigned int* id, const bool* isLast);
    // All zeros while empty.
    SDoubleRect getBoundingRect() const { return rect.value_or(SDoubleRect{}); }

private:
    int placeOf(unsigned int id) const;

    QString fileName;
    QVector<float> coords;
    QVector<SRGBA> colors;
    QVector<float> intensities;
    QVector<short> classes;
    QVector<bool> isLasts;
    QList<unsigned int> order;      // the ids, in the order added
    std::vector<quint64> selected;  // one bit per id: already added
    mutable QHash<unsigned int, int> places; // id -> place, made on the first lookup by id
    std::optional<SDoubleRect> rect;
};

using FileSelectionPtr = QSharedPointer<FileSelection>;
// Source name -> that file's selection; holds no empty selection.
using SelectionResult = QMap<QString, FileSelectionPtr>;
