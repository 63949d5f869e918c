// Which coordinate-system texts from a file name a file or an address that PROJ would open:
// the forms PROJ reads (PROJ strings and pipelines, WKT 1 and 2, PROJJSON), against the
// definitions real files carry, which name only PROJ's own data or nothing.
#include "Common/CrsDefinition.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

struct Named {
    const char* name;
    const char* definition;
    const char* file; // what namedFile() returns; "" for none
};

const Named kCases[] = {
    {"InitFile", "+init=/tmp/crs.fifo:1", "/tmp/crs.fifo:1"},
    {"InitWithoutPlusAndSpaces", "+proj=pipeline +step init = /proc/self/fd/0:1", "/proc/self/fd/0:1"},
    {"InitAtAnAddress", "+init=http://127.0.0.1:8080/x:1", "http://127.0.0.1:8080/x:1"},
    {"InitInTheHome", "+init=~/defs:1", "~/defs:1"},
    {"InitRelativeToTheWorkingDirectory", "+init=./defs:1", "./defs:1"},
    {"OneOfTheGrids", "+proj=longlat +ellps=GRS80 +nadgrids=@null,@../../tmp/g.gsb", "../../tmp/g.gsb"},
    {"GeoidGridsInUpperCase", "+proj=longlat +GEOIDGRIDS=/data/geoid.gtx", "/data/geoid.gtx"},
    {"PipelineGrids", "+proj=pipeline +step +proj=hgridshift +grids=/x/y.tif", "/x/y.tif"},
    {"DeformationGrids", "+proj=deformation +xy_grids=/x/xy.tif +t_epoch=2010", "/x/xy.tif"},
    {"TinShiftFile", "+proj=tinshift +file=/x/t.json", "/x/t.json"},
    {"DefModel", "+proj=defmodel +model=/x/m.json", "/x/m.json"},
    {"WktProj4Extension",
     R"(PROJCS["x",GEOGCS["WGS 84"],PROJECTION["Mercator_1SP"],EXTENSION["PROJ4","+proj=merc +init=/f:1"]])", "/f:1"},
    {"WktProj4Grids", R"(GEOGCS["x",DATUM["d",SPHEROID["s",6378137,298.3],EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"]]])",
     "/tmp/g.gsb"},
    {"Wkt2ParameterFile",
     R"(BOUNDCRS[SOURCECRS[GEOGCRS["x"]],TARGETCRS[GEOGCRS["WGS 84"]],ABRIDGEDTRANSFORMATION["t",METHOD["NTv2"],PARAMETERFILE["Latitude and longitude difference file","/dev/stdin"]]])",
     "/dev/stdin"},
    {"ProjJsonParameterFile",
     R"({"type":"BoundCRS","transformation":{"parameters":[{"name":"Geoid (height correction) model file","value":"\/tmp\/g.gtx"}]}})",
     R"(\/tmp\/g.gtx)"},
    // PROJ's own data, found in its directories only.
    {"WebMercatorNullGrid",
     R"(PROJCS["WGS 84 / Pseudo-Mercator",EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +wktext +no_defs"]])",
     ""},
    {"PlainGridNames", "+proj=longlat +datum=NAD27 +nadgrids=@conus,@alaska,us_noaa_conus.tif", ""},
    {"InitOfPROJsOwnTable", "+init=epsg:2180", ""},
    {"NamesWithASlash", R"(PROJCS["ETRF2000-PL / CS92",PARAMETER["false_easting",500000],AUTHORITY["EPSG","2180"]])",
     ""},
    {"ProjJsonNumbers", R"({"name":"NAD83 / UTM zone 10N","parameters":[{"name":"Scale factor","value":0.9996}]})", ""},
};

class CrsDefinitionNamedFile : public ::testing::TestWithParam<Named> {};

} // namespace

TEST_P(CrsDefinitionNamedFile, IsTheFirstFileOutsidePROJsData)
{
    EXPECT_EQ(CrsDefinition::namedFile(QString::fromUtf8(GetParam().definition)).toStdString(), GetParam().file);
}

INSTANTIATE_TEST_SUITE_P(All, CrsDefinitionNamedFile, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CrsDefinition, RefusalNamesTheSourceAndTheFile)
{
    EXPECT_TRUE(CrsDefinition::refusal(QStringLiteral("EPSG:2180"), QStringLiteral("/d/a.las")).isEmpty());
    const QString why = CrsDefinition::refusal(QStringLiteral("+init=/tmp/x:1"), QStringLiteral("/d/a.las"));
    EXPECT_THAT(why.toStdString(), HasSubstr("/d/a.las: its coordinate system names \"/tmp/x:1\""));
}
