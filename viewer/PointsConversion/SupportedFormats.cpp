#include "PointsConversion/SupportedFormats.h"

const SupportedFormats VtFormats;

SupportedFormats::SupportedFormats()
{
    // Lookups return the first match: "txt" and "xyz" are ASCII clouds before they are
    // vector files, and the combined-filter rows are never returned by a lookup.
    Add(etLAS, "las", tr("LAS up to 1.4"));
    Add(etLAS, "laz", tr("LAS zipped"));
    Add(etVexalSrv, "qsv", tr("Vexal Server"));
    Add(etLoaded, "hdr", tr("Server Download"));
    Add(etLoaded, "prehdr", tr("Server Downloaded cache"));
    Add(etTXT, "asc", tr("ASCII point cloud"));
    Add(etTXT, "ascii", tr("ASCII point cloud"));
    Add(etTXT, "txt", tr("ASCII point cloud"));
    Add(etTXT, "xyz", tr("ASCII point cloud"));
    Add(etTXT, "pts", tr("Cyclone PTS point cloud"));
    Add(allSupportedCloudsFormats, "las", tr("LAS up to 1.4"));
    Add(allSupportedCloudsFormats, "laz", tr("LAS zipped"));
    Add(allSupportedCloudsFormats, "asc", tr("ASCII point cloud"));
    Add(allSupportedCloudsFormats, "ascii", tr("ASCII point cloud"));
    Add(allSupportedCloudsFormats, "txt", tr("ASCII point cloud"));
    Add(allSupportedCloudsFormats, "xyz", tr("ASCII point cloud"));
    Add(allSupportedCloudsFormats, "pts", tr("Cyclone PTS point cloud"));
    Add(allSupportedCloudsFormats, "qsv", tr("New Vexal Server data"));
    Add(etIMG, "jpg", tr("JPG image"));
    Add(etIMG, "jpeg", tr("JPG image"));
    Add(etIMG, "jp2", tr("JPG 2000 image"));
    Add(etIMG, "j2k", tr("JPG 2000 image"));
    Add(etIMG, "tiff", tr("TIFF image"));
    Add(etIMG, "tif", tr("TIFF image"));
    Add(etIMG, "ecw", tr("ECW image"));
    Add(etVector, "kml", tr("KML"));
    Add(etVector, "shp", tr("Shapefile"));
    Add(etVector, "txt", tr("Text file"));
    Add(etVector, "xyz", tr("Coordinates file"));
    Add(etMission, "mis", tr("Mission header file"));
}

void SupportedFormats::Add(EntryType type, QString ext, QString dscr)
{
    if (ext.isEmpty() || type <= etUnknown || type >= ecLast)
        return;
    m_formats.append({type, std::move(ext), std::move(dscr)});
}

const SupportedFormatItem* SupportedFormats::find(const QString& extension) const
{
    const QString wanted = extension.toLower();
    for (const SupportedFormatItem& row : m_formats) {
        if (row.ext.toLower() == wanted)
            return &row;
    }
    return nullptr;
}

EntryType SupportedFormats::GetType(QString extension) const
{
    const SupportedFormatItem* row = find(extension);
    return row ? row->type : etUnknown;
}

QString SupportedFormats::GetDescription(QString extension) const
{
    const SupportedFormatItem* row = find(extension);
    return row ? row->dscr : QString();
}

QString SupportedFormats::GetFilterString(EntryType type, bool separateStrings) const
{
    QString filter;
    if (separateStrings) {
        for (const SupportedFormatItem& row : m_formats) {
            if (row.type == type)
                filter += row.dscr + " (*." + row.ext + ");;";
        }
        return filter;
    }
    switch (type) {
    case etLAS: filter = tr("LAS point cloud ("); break;
    case etTXT: filter = tr("ASCII point cloud ("); break;
    case etIMG: filter = tr("Raster data ("); break;
    case etVector: filter = tr("Vector data ("); break;
    case etMission: filter = tr("Mission info ("); break;
    case etZFS: filter = tr("Z+F point cloud ("); break;
    case allSupportedCloudsFormats: filter = tr("All supported formats ("); break;
    case etLoaded: filter = tr("Vexal Server download ("); break;
    default: return QString();
    }
    bool first = true;
    for (const SupportedFormatItem& row : m_formats) {
        if (row.type != type)
            continue;
        if (!first)
            filter += ' ';
        filter += "*." + row.ext;
        first = false;
    }
    return filter + ");;";
}
