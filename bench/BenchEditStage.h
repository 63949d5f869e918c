#pragma once
// The class-edit benchmarks' stage: a generated survey's cloud whose disk cache is what the
// views draw and whose LAS file is its source, the factory that makes it for the clouds'
// list, and the edit host with a notifier that prints only boxes.
#include "Common/INotifier.h"
#include "PointsConversion/CloudFile.h"
#include "PointsEdition/IEditHost.h"
#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/LASPointsEditor.h"
#include "Settings/ListEntries.h"

#include <cstdio>
#include <memory>

namespace benchedit {

// The survey's cloud: its disk cache is what the views draw, the LAS file its source.
class BenchCloud : public LasFile {
public:
    BenchCloud(const QString& path, const QString& base) : LasFile(path) { internalNameXYZ = base; }
    bool hasRamCache() const override { return false; }
    PointsEditorPtr getCurrentEditor() override
    {
        return PointsEditorPtr(new HDDPointsEditor(HDDPointsCachePtr(new HDDPointsCache(getFileName()))));
    }
    QList<PointsEditorPtr> getSourceEditors() override { return {PointsEditorPtr(new LASPointsEditor(getFileName()))}; }
    bool isChangingLocation() const override { return false; }
};

class BenchFactory : public IDataFileFactory {
public:
    explicit BenchFactory(QString base) : base(std::move(base)) {}
    EntryType typeOfSuffix(const QString& s) const override { return s == "las" ? etLAS : etUnknown; }
    QString descriptionOfSuffix(const QString&) const override { return {}; }
    std::shared_ptr<ICloudFile> createCloudFile(EntryType, const QString& path) override
    {
        return std::make_shared<BenchCloud>(path, base);
    }
    std::shared_ptr<IImageFile> createImageFile(const QString&) override { return {}; }
    QString base;
};

class QuietNotifier : public INotifier {
public:
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(MessageKind, const QString& title, const QString& text) override
    {
        std::printf("message: %s: %s\n", qPrintable(title), qPrintable(text));
    }
};

class BenchHost : public IEditHost {
public:
    void setCloudChanged(const QString&, bool) override {}
    void redrawRegion(const QList<CPlane>&, const QList<CPlane>&) override {}
    CVector3d globalOrigin() const override { return origin; }
    INotifier& notifier() override { return quiet; }
    CVector3d origin;
    QuietNotifier quiet;
};

} // namespace benchedit
