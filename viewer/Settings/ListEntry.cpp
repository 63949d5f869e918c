/*
 * Answers what views and panels ask about one opened file by passing the call on to the cloud or
 * image object that the installed factory made for its path. The constructor settles the type from
 * the suffix and then has both objects made. From there on the type picks who answers: cloud()
 * yields the cloud object for cloud types, and the raster branches want etIMG and an image object.
 * An entry with neither gives a neutral answer such as 0, false or an empty list. Visibility and
 * color are the exception: they go by cloudFile alone, whatever the type.
 */
#include "Settings/ListEntry.h"

#include <QFileInfo>

#include <stdexcept>

namespace {
// Not owned: nothing here deletes it, so the installer keeps the factory alive until another one,
// or null, takes its place.
IDataFileFactory* g_factory = nullptr;
}

void ListEntry::setFileFactory(IDataFileFactory* factory)
{
    g_factory = factory;
}

IDataFileFactory& ListEntry::fileFactory()
{
    if (!g_factory)
        throw std::logic_error("ListEntry - no data file factory installed (ListEntry::setFileFactory)");
    return *g_factory;
}

ListEntry::ListEntry(const QString& path)
    : lEntry(path)
    , type(resolveTypeByExtension(QFileInfo(path).suffix()))
{
    IDataFileFactory& factory = fileFactory();
    img = factory.createImageFile(path);
    cloudFile = factory.createCloudFile(type, path);
}

// The factory's own list wins, and it is asked in lower case, so "LAS" and "las" get one answer.
// Only a suffix it does not know reaches the letter test, which needs x, y and z in any order;
// "xy" stays etUnknown.
EntryType ListEntry::resolveTypeByExtension(const QString& ext)
{
    const QString lower = ext.toLower();
    const EntryType t = fileFactory().typeOfSuffix(lower);
    if (t != etUnknown)
        return t;
    // Any unlisted suffix naming x, y and z columns (xyz, xyzrgb, Zyx…) is an ASCII cloud.
    if (lower.contains('x') && lower.contains('y') && lower.contains('z'))
        return etTXT;
    return etUnknown;
}

QString ListEntry::resolveDescriptionByExtension(const QString& ext)
{
    return fileFactory().descriptionOfSuffix(ext.toLower());
}

// The name is set again before each read, because setEntryName may have changed lEntry since the
// constructor made the objects. An entry with no object to read gives tvError and leaves errInfo
// as it was.
TevStatus ListEntry::ReadNativeData(QString& errInfo)
{
    if (type == etIMG && img) {
        img->SetFileName(lEntry);
        return img->Open(errInfo);
    }
    if (ICloudFile* c = cloud()) {
        c->SetFileName(lEntry);
        return c->Read(lEntry, errInfo);
    }
    return tvError;
}

TevStatus ListEntry::ReadNativeDataFromCache(QString& errInfo)
{
    ICloudFile* c = cloud();
    if (!c)
        return tvError;
    c->setPureCatcheCloud(true);
    c->SetFileName(lEntry);
    return c->Read(lEntry, errInfo);
}

// Only a raster is opened again here, from `e`; lEntry stays as it is. For other entries this is a
// success that reads nothing.
TevStatus ListEntry::Reload(const QString& e, QString& errInfo)
{
    if (type == etIMG && img) {
        img->SetFileName(e);
        return img->Open(errInfo);
    }
    return tvSuccess;
}

// With a cloud object the enabled views decide: none is VS_UNVISIBLE, 2 of the 4 is
// VS_PARTIALLY_VISIBLE, all 4 is VS_VISIBLE. Without one there is no state per view, and
// isSelected alone decides.
VisibleState ListEntry::getVisible() const
{
    if (!cloudFile)
        return isSelected ? VS_VISIBLE : VS_UNVISIBLE;
    const qsizetype n = cloudFile->getEnabledViewsIds().size();
    if (n == 0)
        return VS_UNVISIBLE;
    return n >= kViewCount ? VS_VISIBLE : VS_PARTIALLY_VISIBLE;
}

void ListEntry::setVisible(bool v)
{
    if (cloudFile) {
        for (int id = 1; id <= kViewCount; ++id) {
            if (v)
                cloudFile->enableView(id);
            else
                cloudFile->disableView(id);
        }
    }
    // Set for clouds too, though getVisible reads it only without a cloud object. enableView and
    // disableView leave it alone, so for a cloud it can differ from what the views show.
    isSelected = v;
}

void ListEntry::enableView(int viewId)
{
    if (cloudFile)
        cloudFile->enableView(viewId);
}

void ListEntry::disableView(int viewId)
{
    if (cloudFile)
        cloudFile->disableView(viewId);
}

QSet<int> ListEntry::getEnabledViewsIds() const
{
    return cloudFile ? cloudFile->getEnabledViewsIds() : QSet<int>();
}

void ListEntry::setDedicatedColor(const QColor& c)
{
    if (cloudFile)
        cloudFile->setDedicatedColor(c);
}

QColor ListEntry::getDedicatedColor() const
{
    return cloudFile ? cloudFile->getDedicatedColor() : QColor();
}

quint64 ListEntry::GetPointsNumber() const
{
    ICloudFile* c = cloud();
    return c ? c->GetPtsNum() : 0;
}

// For a cloud, true says only that there is a cloud object that was asked. On false at the end
// bbox is untouched, so a caller must not use it.
bool ListEntry::GetBBox(SDoubleBBox& bbox) const
{
    if (ICloudFile* c = cloud()) {
        c->getBoundBox(bbox);
        return true;
    }
    if (type == etIMG && img)
        return img->getBoundBox(bbox);
    return false;
}

std::optional<LinearUnit> ListEntry::declaredUnit() const
{
    ICloudFile* c = cloud();
    return c ? c->declaredUnit() : std::nullopt;
}

bool ListEntry::GetIntensityRange(float* mi, float* ma) const
{
    ICloudFile* c = cloud();
    if (!c)
        return false;
    c->GetIntensityRange(mi, ma);
    return true;
}

bool ListEntry::GetAutoscale(double& zmin, double& zmax) const
{
    ICloudFile* c = cloud();
    return c ? c->GetAutoscale(zmin, zmax) : false;
}

QVector<int> ListEntry::GetCurrentClasses() const
{
    ICloudFile* c = cloud();
    return c ? c->GetCurrentClasses() : QVector<int>();
}

void ListEntry::checkCache()
{
    if (ICloudFile* c = cloud()) {
        QString ignored;
        c->CheckCache(ignored);
    }
}

bool ListEntry::hasRamCache() const
{
    ICloudFile* c = cloud();
    return c && c->hasRamCache();
}

PointsEditorPtr ListEntry::getCurrentEditor() const
{
    ICloudFile* c = cloud();
    return c ? c->getCurrentEditor() : PointsEditorPtr();
}

QList<PointsEditorPtr> ListEntry::getSourceEditors() const
{
    ICloudFile* c = cloud();
    return c ? c->getSourceEditors() : QList<PointsEditorPtr>();
}

void ListEntry::setLocation(bool ram)
{
    if (ICloudFile* c = cloud())
        c->setLocation(ram);
}

bool ListEntry::isChangingLocation() const
{
    ICloudFile* c = cloud();
    return c && c->isChangingLocation();
}

void ListEntry::setChanged(bool changed)
{
    if (ICloudFile* c = cloud())
        c->setEdited(changed);
}

bool ListEntry::hasChanged() const
{
    ICloudFile* c = cloud();
    return c && c->isEdited();
}

void ListEntry::displayParamsChanged()
{
    if (ICloudFile* c = cloud())
        c->displayParamsChanged();
}

RasterProviderPtr ListEntry::GetRasterProvider() const
{
    // A raster the project keeps without having read or placed it draws nothing.
    return (type == etIMG && img && img->isPlaced()) ? img->asRasterProvider() : RasterProviderPtr();
}
