#pragma once
// Clouds for the edit tests: each holds the classes of its cache and of its source file as
// maps point id -> class, hands out editors that change them (a source or cache editor may fail), and
// has a cache root name in a temporary folder for its marker. A factory makes them for the
// data lists, and a host records what the controller asks of the window.
#include "PointsConversion/CloudFile.h"
#include "PointsEdition/IEditHost.h"
#include "PointsInternal/PointsEditor.h"
#include "Settings/ListEntries.h"
#include "support/RecordingNotifier.h"
#include "fileio/WriteError.h"

#include <QHash>
#include <QStringList>

#include <cerrno>
#include <memory>
#include <stdexcept>

struct FakeEditData {
    QHash<int, ClassCode> cache;  // what the views draw
    QHash<int, ClassCode> source; // the LAS file
    QHash<int, ClassCode> disk;   // the disk cache of a cloud held in memory
    bool ram = false;
    bool failSave = false;
    bool failCache = false; // the editor of the cache the views draw fails
    // The next flushes of that editor that write half their points and then fail as a full
    // disk does (WriteError with ENOSPC).
    int fullDiskFlushes = 0;
    int flushes = 0;
};

class FakeClassEditor : public PointsEditor {
public:
    FakeClassEditor(QHash<int, ClassCode>& target, FakeEditData& data, bool fail = false)
        : target(target), data(data), fail(fail)
    {
    }
    void updatePointClass(const int& id, const ClassCode& cls) override { pending.insert(id, cls); }
    void flush() override
    {
        ++data.flushes;
        if (fail)
            throw std::runtime_error("FakeClassEditor::flush - cannot write");
        if (&target == &data.cache && data.fullDiskFlushes > 0) {
            --data.fullDiskFlushes;
            int written = 0;
            for (auto it = pending.begin(); it != pending.end() && written < (pending.size() + 1) / 2; ++it, ++written)
                target.insert(it.key(), it.value());
            throw WriteError("FakeClassEditor::flush - no room", ENOSPC);
        }
        for (auto it = pending.begin(); it != pending.end(); ++it)
            target.insert(it.key(), it.value());
        pending.clear();
    }
    QHash<int, ClassCode>& target;
    FakeEditData& data;
    bool fail;
    QHash<int, ClassCode> pending;
};

// A LAS cloud whose editors change the maps of its data; its cache root name is `base`.
class FakeEditCloud : public LasFile {
public:
    FakeEditCloud(std::shared_ptr<FakeEditData> data, const QString& path, const QString& base)
        : LasFile(path), data(std::move(data))
    {
        internalNameXYZ = base;
    }
    bool hasRamCache() const override { return data->ram; }
    PointsEditorPtr getCurrentEditor() override
    {
        return PointsEditorPtr(new FakeClassEditor(data->cache, *data, data->failCache));
    }
    QList<PointsEditorPtr> getSourceEditors() override
    {
        QList<PointsEditorPtr> editors{PointsEditorPtr(new FakeClassEditor(data->source, *data, data->failSave))};
        if (data->ram)
            editors << PointsEditorPtr(new FakeClassEditor(data->disk, *data));
        return editors;
    }
    bool isChangingLocation() const override { return changingLocation; }

    std::shared_ptr<FakeEditData> data;
    bool changingLocation = false;
};

// Clouds by path; the cache root names lie in `folder`.
class FakeEditFactory : public IDataFileFactory {
public:
    explicit FakeEditFactory(QString folder) : folder(std::move(folder)) {}
    EntryType typeOfSuffix(const QString& s) const override { return s == "las" ? etLAS : etUnknown; }
    QString descriptionOfSuffix(const QString&) const override { return {}; }
    std::shared_ptr<ICloudFile> createCloudFile(EntryType type, const QString& path) override
    {
        if (type != etLAS)
            return {};
        auto cloud = std::make_shared<FakeEditCloud>(data(path), path, folder + "/" + QString(path).replace('/', '_'));
        clouds[path] = cloud;
        return cloud;
    }
    std::shared_ptr<IImageFile> createImageFile(const QString&) override { return {}; }
    std::shared_ptr<FakeEditData> data(const QString& path)
    {
        auto& d = datas[path];
        if (!d)
            d = std::make_shared<FakeEditData>();
        return d;
    }

    QString folder;
    QHash<QString, std::shared_ptr<FakeEditData>> datas;
    QHash<QString, std::shared_ptr<FakeEditCloud>> clouds;
};

class RecordingEditHost : public IEditHost {
public:
    void setCloudChanged(const QString& name, bool changed) override
    {
        marks[name] = changed;
        calls << QStringLiteral("changed %1 %2").arg(name).arg(changed);
    }
    void redrawRegion(const QList<CPlane>& external, const QList<CPlane>& global) override
    {
        calls << QStringLiteral("redraw %1 %2").arg(external.size()).arg(global.size());
        lastExternal = external;
        lastGlobal = global;
    }
    CVector3d globalOrigin() const override { return origin; }
    INotifier& notifier() override { return recorder; }

    QHash<QString, bool> marks;
    QStringList calls;
    QList<CPlane> lastExternal, lastGlobal;
    CVector3d origin{1000, 2000, 0};
    RecordingNotifier recorder;
};
