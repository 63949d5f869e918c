#pragma once
// The selected points of one source file, each point id once, in the order they were added,
// with the values read at selection time and a rectangle (relative to the global origin) that
// covers them with a margin of 1. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <optional>

class FileSelection {
public:
    explicit FileSelection(QString fileName) : fileName(std::move(fileName)) {}

    QString getFileName() const { return fileName; }
    bool isEmpty() const { return ids.isEmpty(); }
    int size() const { return int(ids.size()); }
    // Every caller walks a selection in this order.
    QList<unsigned int> getIds() const { return order; }
    // Only for ids of getIds().
    const float* getCoords(const unsigned int& id) const { return coords.constData() + 3 * ids.value(id); }
    const SRGBA* getColor(const unsigned int& id) const { return colors.constData() + ids.value(id); }
    const float* getIntensity(const unsigned int& id) const { return intensities.constData() + ids.value(id); }
    const short* getClass(const unsigned int& id) const { return classes.constData() + ids.value(id); }
    const bool* getIsLast(const unsigned int& id) const { return isLasts.constData() + ids.value(id); }

    // A point whose id is already selected changes nothing.
    void addPoint(const float* coords, const SRGBA* color, const float* intens, const short* clas,
                  const unsigned int* id, const bool* isLast);
    // All zeros while empty.
    SDoubleRect getBoundingRect() const { return rect.value_or(SDoubleRect{}); }

private:
    QString fileName;
    QVector<float> coords;
    QVector<SRGBA> colors;
    QVector<float> intensities;
    QVector<short> classes;
    QVector<bool> isLasts;
    QHash<unsigned int, unsigned int> ids; // point id -> index into the vectors
    QList<unsigned int> order;
    std::optional<SDoubleRect> rect;
};

using FileSelectionPtr = QSharedPointer<FileSelection>;
// Source name -> that file's selection; holds no empty selection.
using SelectionResult = QMap<QString, FileSelectionPtr>;
