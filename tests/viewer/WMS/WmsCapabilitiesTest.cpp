// The capabilities answers of WMS 1.1.1 and 1.3.0 read into layers: nesting, the choice of
// a layer's system, texts in pieces, many elements, and hostile answers (malformed, entity
// declarations, oversized).
#include "WMS/WmsCapabilities.h"

#include <gtest/gtest.h>

namespace {

constexpr int kActive = 2180;

const char* kNested130 = R"(<?xml version="1.0" encoding="UTF-8"?>
<WMS_Capabilities version="1.3.0" xmlns="http://www.opengis.net/wms">
 <Service><Name>WMS</Name><Title>Demo</Title><MaxWidth> 2048 </MaxWidth><MaxHeight>1024</MaxHeight></Service>
 <Capability>
  <Layer>
   <Name>root</Name><Title>All of it</Title>
   <CRS>EPSG:4326</CRS><CRS>EPSG:2180</CRS><CRS>CRS:84</CRS>
   <BoundingBox CRS="CRS:84" minx="14" miny="49" maxx="24" maxy="55"/>
   <BoundingBox CRS="EPSG:4326" minx="49" miny="14" maxx="55" maxy="24"/>
   <BoundingBox CRS="EPSG:2180" minx="100000" miny="200000" maxx="900000" maxy="800000"/>
   <BoundingBox CRS="EPSG:4326" minx="1" miny="2" maxx="3" maxy="4"/>
   <Layer queryable="1">
    <Name>roads</Name><Title>Roads A&amp;B</Title>
    <BoundingBox CRS="EPSG:4326" minx="50" miny="15" maxx="51" maxy="16"/>
    <BoundingBox CRS="CRS:84" minx="15" miny="50" maxx="16" maxy="51"/>
   </Layer>
   <Layer><Name>rivers</Name></Layer>
   <Layer><Title>no name, dropped</Title></Layer>
  </Layer>
 </Capability>
</WMS_Capabilities>)";

const char* kServer111 = R"(<?xml version="1.0" encoding="UTF-8"?>
<WMT_MS_Capabilities version="1.1.1">
 <Capability><Layer><Title>top without name</Title><SRS>EPSG:4326</SRS>
  <Layer><Name>dem</Name><Title>Elevation</Title>
   <BoundingBox SRS="EPSG:4326" minx="14.5" miny="49.5" maxx="24.5" maxy="54.5"/></Layer>
  <Layer><Name>last</Name><Title>Last</Title></Layer></Layer></Capability>
</WMT_MS_Capabilities>)";

} // namespace

TEST(WmsCapabilities, NestedLayersOf130)
{
    const WmsCapabilities c = WmsCapabilitiesParser::parse(kNested130, kActive);
    ASSERT_TRUE(c.error.isEmpty()) << c.error.toStdString();
    EXPECT_EQ(c.version, QStringLiteral("1.3.0"));
    EXPECT_EQ(c.maxWidth, 2048); // the largest map the service serves
    EXPECT_EQ(c.maxHeight, 1024);
    ASSERT_EQ(c.layers.size(), 2 + 1); // root, roads, rivers; the nameless one dropped
    const wmslayer& root = c.layers[0];
    EXPECT_EQ(root.name, QStringLiteral("root"));
    // The active system's box wins over CRS:84 and both EPSG:4326 boxes, before and after.
    EXPECT_EQ(root.srs.name, QStringLiteral("EPSG:2180"));
    EXPECT_EQ(root.srs.minx, 100000);
    EXPECT_EQ(root.srs.maxy, 800000);
    const wmslayer& roads = c.layers[1];
    EXPECT_EQ(roads.title, QStringLiteral("Roads A&B")); // a text in three pieces
    // EPSG:4326 then CRS:84: the name stays, the bounds are the later box's.
    EXPECT_EQ(roads.srs.name, QStringLiteral("EPSG:4326"));
    EXPECT_EQ(roads.srs.minx, 15);
    EXPECT_EQ(roads.srs.maxy, 51);
    const wmslayer& rivers = c.layers[2];
    EXPECT_EQ(rivers.title, QStringLiteral("rivers")); // no title: its name
    EXPECT_EQ(rivers.srs.name, QStringLiteral("EPSG:2180")); // firstSRS: the active one named
    EXPECT_EQ(rivers.srs.minx, 0);
    for (const wmslayer& l : c.layers)
        EXPECT_FALSE(l.set);
}

TEST(WmsCapabilities, Version111AndALastLayerEndingTheDocument)
{
    EXPECT_EQ(WmsCapabilitiesParser::parse(kServer111, kActive).maxWidth, 0); // no limit named
    const WmsCapabilities c = WmsCapabilitiesParser::parse(kServer111, kActive);
    EXPECT_EQ(c.version, QStringLiteral("1.1.1"));
    ASSERT_EQ(c.layers.size(), 2);
    EXPECT_EQ(c.layers[0].name, QStringLiteral("dem"));
    EXPECT_EQ(c.layers[0].srs.name, QStringLiteral("EPSG:4326"));
    EXPECT_DOUBLE_EQ(c.layers[0].srs.maxx, 24.5);
    EXPECT_EQ(c.layers[1].name, QStringLiteral("last"));
    EXPECT_EQ(c.layers[1].srs.name, QStringLiteral("EPSG:4326")); // the first EPSG code met
}

TEST(WmsCapabilities, LayersAfterManyThousandElementsAreKept)
{
    QByteArray xml = "<WMS_Capabilities version=\"1.3.0\"><Capability><Layer><Name>first</Name>";
    for (int i = 0; i < 20000; ++i)
        xml += "<Keyword>k</Keyword>";
    xml += "</Layer><Layer><Name>after</Name><Title>";
    xml += QByteArray(2000, 'T'); // longer than any fixed slot
    xml += "</Title></Layer></Capability></WMS_Capabilities>";
    const WmsCapabilities c = WmsCapabilitiesParser::parse(xml, kActive);
    ASSERT_EQ(c.layers.size(), 2);
    EXPECT_EQ(c.layers[1].name, QStringLiteral("after"));
    EXPECT_EQ(c.layers[1].title.size(), 2000);
}

struct Hostile {
    const char* name;
    QByteArray answer;
    const char* error;
};

class WmsCapabilitiesHostile : public ::testing::TestWithParam<Hostile> {};

TEST_P(WmsCapabilitiesHostile, GivesNoLayerAndSaysWhy)
{
    const WmsCapabilities c = WmsCapabilitiesParser::parse(GetParam().answer, kActive);
    EXPECT_TRUE(c.layers.isEmpty());
    EXPECT_TRUE(c.error.contains(QLatin1String(GetParam().error))) << c.error.toStdString();
}

QByteArray entityBomb()
{
    QByteArray x = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">";
    for (char c = 'b'; c <= 'k'; ++c)
        x += QByteArray("<!ENTITY ") + c + " \"" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ";")
             + "\">";
    x += "]><Layer><Name>&k;</Name></Layer>";
    return x;
}

INSTANTIATE_TEST_SUITE_P(
    All, WmsCapabilitiesHostile,
    ::testing::Values(
        Hostile{"Malformed", "<WMS_Capabilities><Layer><Name>x</Layer>", "mismatched tag"},
        Hostile{"HtmlPage", "<html><body>Not found</p></body></html>", "line"},
        Hostile{"Empty", "", "line 1"},
        Hostile{"EntityBomb", entityBomb(), "entities"},
        Hostile{"TooLarge", QByteArray(WmsCapabilitiesParser::kMaxAnswerBytes + 1, ' '), "more than"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(WmsCapabilities, ServiceExceptionHasNoLayer)
{
    const WmsCapabilities c = WmsCapabilitiesParser::parse(
        "<ServiceExceptionReport version=\"1.3.0\"><ServiceException>msWMSLoadGetMapParams(): bad"
        "</ServiceException></ServiceExceptionReport>",
        kActive);
    EXPECT_TRUE(c.error.isEmpty());
    EXPECT_TRUE(c.layers.isEmpty());
}
