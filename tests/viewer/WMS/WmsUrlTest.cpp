// The request texts of the WMS client: the exact GetMap, the capabilities URL, what a
// stored URL keeps of its own, escaping, precision, and secrets hidden from logs.
#include "WMS/WmsUrl.h"

#include <gtest/gtest.h>

namespace {

WmsGetMapParams params()
{
    WmsGetMapParams p;
    p.layers = QStringLiteral("roads,rivers");
    p.crs = QStringLiteral("EPSG:2180");
    p.width = 640;
    p.height = 480;
    p.bbox.m_XMin = 500000.125;
    p.bbox.m_YMin = 250000;
    p.bbox.m_XMax = 500640.5;
    p.bbox.m_YMax = 250480;
    p.coordPrecision = 3;
    return p;
}

} // namespace

TEST(WmsUrl, GetMapIsTheExactText)
{
    EXPECT_EQ(WmsUrl::getMap(QStringLiteral("http://maps.example/wms"), params()),
              QStringLiteral("http://maps.example/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetMap&LAYERS=roads,rivers"
                             "&CRS=EPSG:2180&FORMAT=image/png&TRANSPARENT=TRUE&WIDTH=640&HEIGHT=480&STYLES="
                             "&BBOX=500000.125,250000.000,500640.500,250480.000&MAP_RESOLUTION=96&DPI=184"
                             "&FORMAT_OPTIONS=dpi:184"));
}

TEST(WmsUrl, GetMapKeepsTheUrlsOwnParametersAndReplacesTheWmsOnes)
{
    const QString url = WmsUrl::getMap(
        QStringLiteral("http://h/cgi?map=/srv/a.map&SERVICE=WMS&request=GetCapabilities&apikey=k1&BBOX=1,2,3,4"),
        params());
    EXPECT_TRUE(url.startsWith(QStringLiteral("http://h/cgi?map=/srv/a.map&apikey=k1&SERVICE=WMS&VERSION=1.3.0"
                                              "&REQUEST=GetMap&")))
        << url.toStdString();
    EXPECT_EQ(url.count(QStringLiteral("BBOX=")), 1);
    EXPECT_EQ(url.count(QStringLiteral("SERVICE=")), 1);
}

TEST(WmsUrl, ValuesAreEscapedSoALayerAddsNoParameter)
{
    WmsGetMapParams p = params();
    p.layers = QStringLiteral("a&BBOX=0,0,1,1#x y");
    const QString url = WmsUrl::getMap(QStringLiteral("http://h/wms"), p);
    EXPECT_TRUE(url.contains(QStringLiteral("LAYERS=a%26BBOX%3D0,0,1,1%23x%20y&"))) << url.toStdString();
    EXPECT_EQ(url.count(QStringLiteral("BBOX=")), 1);
}

TEST(WmsUrl, PrecisionIsClamped)
{
    SDoubleRect box{1.5, 2.25, 3.125, 4.0};
    EXPECT_EQ(WmsUrl::rangeToString(box, 0), QStringLiteral("2,2,3,4"));
    EXPECT_EQ(WmsUrl::rangeToString(box, 3), QStringLiteral("1.500,2.250,3.125,4.000"));
    EXPECT_EQ(WmsUrl::rangeToString(box, -4), WmsUrl::rangeToString(box, 0));
    EXPECT_EQ(WmsUrl::rangeToString(box, 400), WmsUrl::rangeToString(box, 17));
}

struct CapabilitiesCase {
    const char* name;
    const char* typed;
    const char* sent;
};

class WmsCapabilitiesUrl : public ::testing::TestWithParam<CapabilitiesCase> {};

TEST_P(WmsCapabilitiesUrl, AddsOnlyWhatIsMissing)
{
    EXPECT_EQ(WmsUrl::capabilities(QString::fromUtf8(GetParam().typed)), QString::fromUtf8(GetParam().sent));
}

INSTANTIATE_TEST_SUITE_P(
    All, WmsCapabilitiesUrl,
    ::testing::Values(
        CapabilitiesCase{"Bare", "http://h/wms", "http://h/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities"},
        CapabilitiesCase{"OwnParameter", "http://h/cgi?map=/a.map",
                         "http://h/cgi?map=/a.map&SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities"},
        CapabilitiesCase{"Complete", "http://h/w?service=wms&version=1.1.1&request=GetCapabilities",
                         "http://h/w?service=wms&version=1.1.1&request=GetCapabilities"},
        CapabilitiesCase{"Version", "http://h/w?VERSION=1.1.1",
                         "http://h/w?VERSION=1.1.1&SERVICE=WMS&REQUEST=GetCapabilities"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(WmsUrl, SecretsAreHidden)
{
    const QString url = QStringLiteral("https://ann:s3cret@h.example:8443/wms?map=a&apiKey=K123&TOKEN=T9&LAYERS=x");
    const QString shown = WmsUrl::redacted(url);
    EXPECT_EQ(shown, QStringLiteral("https://ann:***@h.example:8443/wms?map=a&apiKey=***&TOKEN=***&LAYERS=x"));
    const QString text = WmsUrl::redactedText(QStringLiteral("error at ") + url + QStringLiteral(" (password=pw1)"));
    for (const char* secret : {"s3cret", "K123", "T9", "pw1"})
        EXPECT_FALSE(text.contains(QLatin1String(secret))) << secret << " in " << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("LAYERS=x")));
}

TEST(WmsUrl, PasswordLeavesTheStoredUrl)
{
    const QString url = QStringLiteral("http://ann:s3cret@h/wms?map=a");
    EXPECT_EQ(WmsUrl::withoutPassword(url), QStringLiteral("http://ann@h/wms?map=a"));
    EXPECT_EQ(WmsUrl::password(url), QStringLiteral("s3cret"));
    EXPECT_EQ(WmsUrl::secretKey(url), WmsUrl::secretKey(WmsUrl::withoutPassword(url)));
    EXPECT_EQ(WmsUrl::withoutPassword(QStringLiteral("http://h/wms")), QStringLiteral("http://h/wms"));
}
