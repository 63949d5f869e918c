#pragma once
// Writes class changes back into a cloud's LAS (or LAZ) source file. flush() copies the file
// through the LAS layer's safe writer: a temporary beside the source, every write checked,
// then one atomic rename over it, so there is never a moment without the file. Each changed
// point keeps its synthetic, key-point and withheld flags; the class written is the new class
// as it stands, and one the point format cannot hold (above 31 in formats 0 to 5, above 255
// in 6 to 10) fails the whole save before anything is written, naming each such class and its
// points. On success the cache's header copy (".hdr") is refreshed, which makes the cache
// count as valid for the new file: the caller keeps the cache's edit marker until its cubes
// hold the same classes. On any failure the source is unchanged, the temporary is removed,
// the recorded changes stay for a later flush, and std::runtime_error names the file and the
// problem. GUI thread only.
#include "fileio/ClassCode.h"
#include "PointsInternal/PointsEditor.h"
#include "PointsInternal/detail/PendingClassUpdates.h"

#include <QString>

class LASPointsEditor : public PointsEditor {
public:
    static constexpr const char* kSoftwareId = "VexalEditor_3.0.1415";

    explicit LASPointsEditor(QString fileName) : fileName(std::move(fileName)) {}

    void updatePointClass(const int& pointId, const ClassCode& newClass) override;
    void flush() override;

    int pendingCount() { return uncommitedClassUpdates.size(); }
    // The cache's header copy of a source: cache root/first 4 of the cache name/name.hdr.
    static QString headerCopyPath(const QString& sourceName);

private:
    void writeBack();
    void updateCacheHdrFile() const;

    QString fileName;
    PendingClassUpdates uncommitedClassUpdates;
};
