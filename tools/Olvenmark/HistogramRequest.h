#pragma once
// The histogram program's side of the viewer's request file "Olvenmark<N>.xml": one entry
// per file with its source path, the path of the histogram result to write, and its extent
// when the viewer knew it. One thread.
#include <QList>
#include <QString>

#include <array>
#include <optional>

struct SHistogramRequestFile {
    QString filePath;
    QString outputFile;
    // MinX, MaxX, MinY, MaxY, MinZ, MaxZ, all six or none.
    std::optional<std::array<double, 6>> extent;
};

namespace HistogramRequest {
// The entries of a request; throws std::runtime_error naming the file when it cannot be read
// or is not a request (a document type with declarations is refused before parsing).
QList<SHistogramRequestFile> read(const QString& path);
// "…/Olvenmark7.xml" → "…/Olvenmark8.xml"; empty when the name has no number.
QString nextRequestPath(const QString& path);
} // namespace HistogramRequest
