#pragma once
// One opened file of the data lists: its path is its key; it owns the objects that read
// the file and answers what views, project panel and editor ask about the data. An
// entry without a cloud object answers as an entry without data. GUI thread only.
#include "Settings/DataFileInterfaces.h"

enum VisibleState { VS_UNVISIBLE = 0, VS_VISIBLE = 1, VS_PARTIALLY_VISIBLE = 2 };

class ListEntry {
public:
    static constexpr int kViewCount = 4; // views 1 to 4

    // The factory that makes the file objects of new entries and knows the suffixes. The
    // services object installs the import layer's (tests install a fake); making an entry
    // or resolving a suffix while none is installed throws std::logic_error.
    static void setFileFactory(IDataFileFactory* factory);
    static IDataFileFactory& fileFactory();

    explicit ListEntry(const QString& path);

    const QString& Entry() const { return lEntry; }
    void setEntryName(const QString& path)
    {
        lEntry = path;
        ++s_renames;
    }
    // How many entries were renamed in this process: a list's index by path is built again
    // once this moves. GUI thread only, as every entry.
    static quint64 renames() { return s_renames; }
    EntryType getType() const { return type; }
    void setType(EntryType t) { type = t; }

    static EntryType resolveTypeByExtension(const QString& ext);
    static QString resolveDescriptionByExtension(const QString& ext);

    TevStatus ReadNativeData(QString& errInfo);
    TevStatus ReadNativeDataFromCache(QString& errInfo);
    TevStatus Reload(const QString& e, QString& errInfo);

    VisibleState getVisible() const;
    void setVisible(bool v);
    void enableView(int viewId);
    void disableView(int viewId);
    QSet<int> getEnabledViewsIds() const;
    void setDedicatedColor(const QColor& c);
    QColor getDedicatedColor() const;

    quint64 GetPointsNumber() const;
    bool GetBBox(SDoubleBBox& bbox) const;
    // What a cloud's file declares its coordinates are counted in; none for other entries.
    std::optional<LinearUnit> declaredUnit() const;
    bool GetIntensityRange(float* mi, float* ma) const;
    // Widens zmin/zmax by the automatic Z range of a cloud; false for other entries.
    bool GetAutoscale(double& zmin, double& zmax) const;
    QVector<int> GetCurrentClasses() const;
    void checkCache();
    bool hasRamCache() const;
    PointsEditorPtr getCurrentEditor() const;
    QList<PointsEditorPtr> getSourceEditors() const;
    void setLocation(bool ram);
    bool isChangingLocation() const;
    void setChanged(bool changed);
    bool hasChanged() const;
    void displayParamsChanged();
    RasterProviderPtr GetRasterProvider() const;

    bool isSelected = false;
    QString lEntry;
    EntryType type = etUnknown;
    std::shared_ptr<ICloudFile> cloudFile;
    std::shared_ptr<IImageFile> img;

private:
    static inline quint64 s_renames = 0;
    // The cloud object of a cloud entry, else null.
    ICloudFile* cloud() const { return isCloudType(type) ? cloudFile.get() : nullptr; }
};
