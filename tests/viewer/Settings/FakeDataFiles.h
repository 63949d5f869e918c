#pragma once
// File objects and a factory for the data-list tests: the clouds report what the test
// gives them, and record what the lists ask.
#include "Settings/ListEntry.h"

#include <QHash>

#include <functional>
#include <vector>

struct FakeCloudData {
    SDoubleBBox box;
    double zmin = 0.0, zmax = 0.0;
    bool hasPoints = true;
    float imin = 0.0f, imax = 0.0f;
    QVector<int> classes;
    quint64 points = 0;
    bool placed = true; // false: whenPlaced holds its waiters, as for an origin not decided
};

class FakeCloudFile : public ICloudFile {
public:
    FakeCloudData d;
    QSet<int> views;
    bool edited = false;
    bool changingLocation = false;
    int cacheChecks = 0;
    QString lastFileName;
    bool pureCache = false;
    bool ram = false;
    QList<bool> locationRequests; // setLocation's arguments, in order
    QColor color;
    QString failure; // why its cache was not built; buildFailedCacheAgain clears it
    int builtAgain = 0;

    void SetFileName(const QString& p) override { lastFileName = p; }
    TevStatus Read(const QString&, QString& err) override
    {
        if (lastFileName.contains("broken")) {
            err = "cannot read " + lastFileName;
            return tvError;
        }
        return tvSuccess;
    }
    void setPureCatcheCloud(bool b) override { pureCache = b; }
    quint64 GetPtsNum() override { return d.points; }
    void getBoundBox(SDoubleBBox& b) override { b = d.box; }
    bool GetAutoscale(double& zmin, double& zmax) override
    {
        if (!d.hasPoints)
            return false;
        zmin = std::min(zmin, d.zmin);
        zmax = std::max(zmax, d.zmax);
        return true;
    }
    void GetIntensityRange(float* mi, float* ma) override { *mi = d.imin; *ma = d.imax; }
    QVector<int> GetCurrentClasses() override { return d.classes; }
    TevStatus CheckCache(QString&) override { ++cacheChecks; return tvSuccess; }
    bool hasRamCache() const override { return ram; }
    PointsEditorPtr getCurrentEditor() override { return {}; }
    QList<PointsEditorPtr> getSourceEditors() override { return {}; }
    void setLocation(bool r) override { locationRequests << r; }
    bool isChangingLocation() const override { return changingLocation; }
    void setEdited(bool e) override { edited = e; }
    bool isEdited() const override { return edited; }
    void displayParamsChanged() override {}
    void enableView(int id) override { views.insert(id); }
    void disableView(int id) override { views.remove(id); }
    QSet<int> getEnabledViewsIds() const override { return views; }
    void setDedicatedColor(const QColor& c) override { color = c; }
    QColor getDedicatedColor() const override { return color; }
    bool buildFailedCacheAgain() override
    {
        if (failure.isEmpty())
            return false;
        failure.clear();
        ++builtAgain;
        return true;
    }
    QString cacheFailure() const override { return failure; }
    void whenPlaced(std::function<void()> placed) override
    {
        if (d.placed)
            placed();
        else
            waiters.push_back(std::move(placed));
    }
    bool isPlaced() const override { return d.placed; }
    std::vector<std::function<void()>> waiters;
};

class FakeImageFile : public IImageFile {
public:
    SDoubleBBox box;
    int opens = 0;
    QString error; // Open fails with this text when it is not empty
    void SetFileName(const QString&) override {}
    TevStatus Open(QString& errInfo) override
    {
        ++opens;
        errInfo = error;
        return error.isEmpty() ? tvSuccess : tvError;
    }
    bool getBoundBox(SDoubleBBox& b) override { b = box; return true; }
    RasterProviderPtr asRasterProvider() override { return {}; }
};

// Suffixes: las → etLAS, txt → etTXT, tif → etIMG, kml → etVector, hdr → etLoaded,
// zfs → etZFS. Clouds get the data registered for their path beforehand.
class FakeFileFactory : public IDataFileFactory {
public:
    QHash<QString, FakeCloudData> cloudData;
    QHash<QString, std::shared_ptr<FakeCloudFile>> clouds;
    QHash<QString, std::shared_ptr<FakeImageFile>> images;
    QHash<QString, QString> imageErrors; // by path: the text the image's Open fails with

    EntryType typeOfSuffix(const QString& s) const override
    {
        static const QHash<QString, EntryType> t{{"las", etLAS}, {"txt", etTXT}, {"tif", etIMG},
                                                 {"kml", etVector}, {"hdr", etLoaded}, {"zfs", etZFS}};
        return t.value(s, etUnknown);
    }
    QString descriptionOfSuffix(const QString& s) const override
    {
        return s == "kml" ? QStringLiteral("KML") : QString();
    }
    std::shared_ptr<ICloudFile> createCloudFile(EntryType type, const QString& path) override
    {
        if (type != etLAS && type != etTXT && type != etLoaded)
            return nullptr;
        auto c = std::make_shared<FakeCloudFile>();
        c->d = cloudData.value(path);
        clouds.insert(path, c);
        return c;
    }
    std::shared_ptr<IImageFile> createImageFile(const QString& path) override
    {
        auto i = std::make_shared<FakeImageFile>();
        i->error = imageErrors.value(path);
        images.insert(path, i);
        return i;
    }
};

inline SDoubleBBox makeBox(double x0, double y0, double z0, double x1, double y1, double z1)
{
    SDoubleBBox b;
    b.m_XMin = x0; b.m_YMin = y0; b.m_ZMin = z0;
    b.m_XMax = x1; b.m_YMax = y1; b.m_ZMax = z1;
    return b;
}

// Installs the factory for one test and removes it afterwards.
struct ScopedFileFactory {
    explicit ScopedFileFactory(IDataFileFactory* f) { ListEntry::setFileFactory(f); }
    ~ScopedFileFactory() { ListEntry::setFileFactory(nullptr); }
};
