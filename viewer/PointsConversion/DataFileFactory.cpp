#include "PointsConversion/DataFileFactory.h"

#include "PointsConversion/CloudFile.h"
#include "PointsConversion/SupportedFormats.h"

EntryType DataFileFactory::typeOfSuffix(const QString& suffix) const
{
    return VtFormats.GetType(suffix);
}

QString DataFileFactory::descriptionOfSuffix(const QString& suffix) const
{
    return VtFormats.GetDescription(suffix);
}

std::shared_ptr<ICloudFile> DataFileFactory::createCloudFile(EntryType type, const QString& path)
{
    switch (type) {
    case etLAS: return std::make_shared<LasFile>(path);
    case etTXT: return std::make_shared<AsciiFile>(path);
    case etLoaded: return std::make_shared<LoadedFile>(path);
    default: return nullptr;
    }
}

std::shared_ptr<IImageFile> DataFileFactory::createImageFile(const QString& path)
{
    return m_images ? m_images(path) : nullptr;
}
