#pragma once
// Makes the file objects of the data lists from the table of supported formats: LasFile,
// AsciiFile and LoadedFile for the cloud kinds. Images come from the raster layer, which
// this factory asks through `setImageFactory` when one is installed. The services object
// (Main/ViewerServices) owns it and installs it with ListEntry::setFileFactory. GUI thread
// only.
#include "Settings/DataFileInterfaces.h"

#include <functional>

class DataFileFactory : public IDataFileFactory {
public:
    using ImageFactory = std::function<std::shared_ptr<IImageFile>(const QString&)>;

    EntryType typeOfSuffix(const QString& suffix) const override;
    QString descriptionOfSuffix(const QString& suffix) const override;
    std::shared_ptr<ICloudFile> createCloudFile(EntryType type, const QString& path) override;
    std::shared_ptr<IImageFile> createImageFile(const QString& path) override;

    void setImageFactory(ImageFactory factory) { m_images = std::move(factory); }

private:
    ImageFactory m_images;
};
