#pragma once
// GDAL documents that make a reader connect to a port on 127.0.0.1 (a WatchedPort): a VRT
// whose pixels come from a URL and a WMS service description. Written as the files GDAL opens
// beside a raster (".ovr", ".msk", ".aux"), they prove that nothing beside a raster connects.
#include <QByteArray>
#include <QString>

namespace remoteraster {

// One band of size x size bytes read from http://127.0.0.1:port/<name>.
inline QByteArray vrt(int port, int size, const QString& name = QStringLiteral("tile.tif"))
{
    return QStringLiteral("<VRTDataset rasterXSize=\"%1\" rasterYSize=\"%1\">\n"
                          " <VRTRasterBand dataType=\"Byte\" band=\"1\">\n"
                          "  <SimpleSource><SourceFilename relativeToVRT=\"0\">/vsicurl/http://127.0.0.1:%2/%3"
                          "</SourceFilename>\n"
                          "   <SourceBand>1</SourceBand></SimpleSource>\n"
                          " </VRTRasterBand>\n</VRTDataset>\n")
        .arg(size)
        .arg(port)
        .arg(name)
        .toUtf8();
}

// One band of size x size bytes, each block a GetMap of the box it covers.
inline QByteArray wms(int port, int size)
{
    return QStringLiteral("<GDAL_WMS>\n <Service name=\"WMS\">\n  <Version>1.1.1</Version>\n"
                          "  <ServerUrl>http://127.0.0.1:%1/wms?</ServerUrl>\n  <SRS>EPSG:2180</SRS>\n"
                          "  <ImageFormat>image/png</ImageFormat>\n  <Layers>ortho</Layers>\n </Service>\n"
                          " <DataWindow>\n  <UpperLeftX>512000</UpperLeftX><UpperLeftY>5405000</UpperLeftY>\n"
                          "  <LowerRightX>520000</LowerRightX><LowerRightY>5397000</LowerRightY>\n"
                          "  <SizeX>%2</SizeX><SizeY>%2</SizeY>\n </DataWindow>\n"
                          " <BandsCount>1</BandsCount>\n <BlockSizeX>256</BlockSizeX><BlockSizeY>256</BlockSizeY>\n"
                          " <Timeout>5</Timeout>\n <MaxRetry>0</MaxRetry>\n</GDAL_WMS>\n")
        .arg(port)
        .arg(size)
        .toUtf8();
}

} // namespace remoteraster
