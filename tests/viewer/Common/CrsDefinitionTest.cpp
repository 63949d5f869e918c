// Which coordinate-system texts from a file make PROJ ask for a file or an address of the
// author's choice: every form PROJ's parsers take (PROJ strings and pipelines, WKT 1 and 2,
// PROJJSON), written the ways a pattern over the text would miss, against the definitions
// real files carry, which name only PROJ's own data or nothing. Nothing named here exists:
// the verdict is what PROJ asked for, not what it found.
#include "Common/CrsDefinition.h"
#include "Common/ProjContext.h"
#include "Common/ProjLibrary.h"
#include "support/RegistrySystemTexts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using ::testing::HasSubstr;

namespace {

const char* const kGeographic =
    R"(GEOGCS["x",DATUM["d",SPHEROID["GRS 1980",6378137,298.257222101]%1],PRIMEM["Greenwich",0],)"
    R"(UNIT["degree",0.0174532925199433]])";

const char* const kJson =
    R"({"type":"BoundCRS","source_crs":{"type":"GeographicCRS","name":"x","datum":{"type":"GeodeticReferenceFrame",)"
    R"("name":"d","ellipsoid":{"name":"GRS 1980","semi_major_axis":6378137,"inverse_flattening":298.257222101}},)"
    R"("coordinate_system":{"subtype":"ellipsoidal","axis":[{"name":"Lat","abbreviation":"lat","direction":"north",)"
    R"("unit":"degree"},{"name":"Lon","abbreviation":"lon","direction":"east","unit":"degree"}]}},)"
    R"("target_crs":{"type":"GeographicCRS","name":"WGS 84","datum":{"type":"GeodeticReferenceFrame",)"
    R"("name":"World Geodetic System 1984","ellipsoid":{"name":"WGS 84","semi_major_axis":6378137,)"
    R"("inverse_flattening":298.257223563}},"coordinate_system":{"subtype":"ellipsoidal","axis":[{"name":"Lat",)"
    R"("abbreviation":"lat","direction":"north","unit":"degree"},{"name":"Lon","abbreviation":"lon",)"
    R"("direction":"east","unit":"degree"}]}},"transformation":{"name":"t","method":{"name":"NTv2",)"
    R"("id":{"authority":"EPSG","code":9615}},"parameters":[{"name":"Latitude and longitude difference file",)"
    R"(%1,"id":{"authority":"EPSG","code":8656}}]}})";

QString geographic(const QString& datumExtension)
{
    return QString::fromLatin1(kGeographic).arg(datumExtension);
}

struct Named {
    const char* name;
    QString definition;
    QString file; // what PROJ asked for first; empty for nothing outside its data
};

std::vector<Named> cases()
{
    return {
        {"InitFile", "+init=/tmp/crs.fifo:1", "/tmp/crs.fifo"},
        {"InitInAPipelineStep", "+proj=pipeline +step +init=/proc/self/fd/0:1", "/proc/self/fd/0"},
        {"InitAtAnAddress", "+init=http://127.0.0.1:8080/x:1", "http://127.0.0.1:8080/x"},
        {"InitRelativeToTheWorkingDirectory", "+init=./defs:1", "./defs"},
        {"GridListWithAClosingBracket", "+proj=longlat +ellps=GRS80 +nadgrids=@x],/tmp/g.gsb +type=crs", "/tmp/g.gsb"},
        {"GridListWithAnOpeningBracket", "+proj=longlat +ellps=GRS80 +nadgrids=@x[,/tmp/g.gsb +type=crs",
         "/tmp/g.gsb"},
        {"GeoidGridsWithABracket", "+proj=longlat +ellps=GRS80 +geoidgrids=@x[,/tmp/g.gtx +type=crs", "/tmp/g.gtx"},
        {"GridsOfAPipelineStep", "+proj=pipeline +step +proj=hgridshift +grids=@x],/tmp/g.tif", "/tmp/g.tif"},
        {"QuotedGridListWithASpace", R"(+proj=longlat +ellps=GRS80 +nadgrids="@ x,/tmp/g.gsb" +type=crs)",
         "/tmp/g.gsb"},
        {"GridsAtAnAddress", "+proj=longlat +ellps=GRS80 +nadgrids=http://127.0.0.1:8080/g.tif +type=crs",
         "http://127.0.0.1:8080/g.tif"},
        {"TinShiftFile", "+proj=tinshift +file=/x/t.json", "/x/t.json"},
        {"WktGridsUnquoted", geographic(",EXTENSION[PROJ4_GRIDS,/tmp/g.gsb]"), "/tmp/g.gsb"},
        {"WktGridsQuoted", geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"])"), "/tmp/g.gsb"},
        {"WktProj4ExtensionGrids",
         R"(PROJCS["m",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
         R"(UNIT["degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],)"
         R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1],)"
         R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@null,/tmp/g.gsb"]])",
         "/tmp/g.gsb"},
        {"ProjJsonParameterFile", QString::fromLatin1(kJson).arg(R"("value":"/tmp/g.gsb")"), "/tmp/g.gsb"},
        {"ProjJsonKeyWithAnEscape", QString::fromLatin1(kJson).arg(R"("valu\u0065":"/tmp/g.gsb")"), "/tmp/g.gsb"},
        {"EsriCitationAfterOtherText",
         "ESRI PE String = " + geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"])"), "/tmp/g.gsb"},
        {"WktAfterAPlusOfOtherText",
         "x + ESRI PE String = " + geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"])"), "/tmp/g.gsb"},
        {"KeysBeforeTheFirstPlus", "nadgrids=/tmp/g.gsb +proj=longlat +ellps=GRS80", "/tmp/g.gsb"},
        // A registry's identifier on a system that is not the registry's entry: judged as any other.
        {"RegistryIdentifierOverAProj4ExtensionWithGrids",
         QString::fromLatin1(vxtest::kCs92Wkt1)
             .arg(R"(EXTENSION["PROJ4","+proj=tmerc +lat_0=0 +lon_0=19 +k=0.9993 +x_0=500000 +y_0=-5300000 )"
                  R"(+ellps=GRS80 +nadgrids=/tmp/g.gsb +units=m"],)"),
         "/tmp/g.gsb"},
        // PROJ's own data, looked for in its directories only.
        {"WebMercatorNullGrid",
         R"(PROJCS["WGS 84 / Pseudo-Mercator",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],)"
         R"(PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],)"
         R"(PARAMETER["central_meridian",0],PARAMETER["scale_factor",1],PARAMETER["false_easting",0],)"
         R"(PARAMETER["false_northing",0],UNIT["metre",1],)"
         R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +wktext +no_defs"]])",
         {}},
        {"PlainGridNamesNotInstalled", "+proj=longlat +ellps=GRS80 +nadgrids=@null,site_grid +type=crs", {}},
        {"NAD27WithItsGrids", "+proj=longlat +datum=NAD27 +type=crs", {}},
        {"InitOfPROJsOwnTable", "+init=epsg:2180", {}},
        {"AuthorityCode", "EPSG:2180", {}},
        {"RegistrySystemInWkt1", QString::fromLatin1(vxtest::kCs92Wkt1).arg(QString()), {}},
        {"ProjJsonNumbers", R"({"name":"NAD83 / UTM zone 10N","parameters":[{"name":"Scale factor","value":0.9996}]})",
         {}},
        {"NotADefinition", "1.25|Gray|<b>x</b>", {}},
    };
}

} // namespace

TEST(CrsDefinition, RefusalNamesTheFirstFileOutsidePROJsData)
{
    for (const Named& c : cases()) {
        SCOPED_TRACE(c.name);
        const QString why = CrsDefinition::refusal(c.definition, QStringLiteral("/d/a.tif.aux.xml"));
        if (c.file.isEmpty()) {
            EXPECT_TRUE(why.isEmpty()) << why.toStdString();
        } else {
            EXPECT_EQ(why, "/d/a.tif.aux.xml: its coordinate system names \"" + c.file
                               + "\", which is not opened: a coordinate system read from a file may name PROJ's "
                                 "own data only");
        }
    }
}

// Bytes holding C strings among others (an HFA entry, a LAS record): each part up to a NUL is
// a text of its own, and so is each string a reader may take from inside one, from a keyword
// on (here from inside a quoted name, where a reader of the whole part would see a name); a
// refused one stays refused.
TEST(CrsDefinition, PartsOfBytesAreJudgedEachAndTheVerdictHolds)
{
    CrsDefinition::Judge judge(QStringLiteral("/d/a.tif"));
    const std::string bytes = std::string("WGS 84 / UTM zone 33N|\0\x01\x02", 25) + "+init=/tmp/x.fifo:1|WGS 84|";
    EXPECT_THAT(judge.refusalOfParts(bytes.data(), bytes.size()).toStdString(),
                HasSubstr("/d/a.tif: its coordinate system names \"/tmp/x.fifo\""));
    EXPECT_FALSE(judge.refusal(QStringLiteral("EPSG:2180")).isEmpty());
    EXPECT_TRUE(CrsDefinition::Judge(QStringLiteral("/d/b.tif")).refusalOfParts(bytes.data(), 22).isEmpty());
    const std::string inside = "NAME[\"" + geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"])").toStdString() + "\"]";
    EXPECT_THAT(CrsDefinition::Judge(QStringLiteral("/d/c.aux")).refusalOfParts(inside.data(), inside.size()).toStdString(),
                HasSubstr("names \"/tmp/g.gsb\""));
}

// GeoTIFF keys as libgeotiff hands them out: by the offset and count of each text key in the
// key directory, a closing "|" dropped, whatever "|" it holds inside; an ESRI definition
// GDAL would read that our context builds nothing from is not read, naming the key's text.
// Keys and texts as a GeoTIFF or a LAS file store them.
TEST(CrsDefinition, GeoKeysAreJudgedAsLibgeotiffCutsThem)
{
    const std::string grids = geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/g.gsb"])").toStdString();
    std::string barred = grids;
    const std::string datum = "DATUM[\"d\"";
    barred.replace(barred.find(datum), datum.size(), "DATUM[\"d|x\"");
    const auto keysOf = [](const std::vector<std::pair<quint16, std::string>>& texts, std::string& ascii) {
        std::vector<quint16> directory{1, 1, 0, quint16(texts.size())};
        for (const auto& [id, text] : texts) {
            directory.insert(directory.end(), {id, 34737, quint16(text.size() + 1), quint16(ascii.size())});
            ascii += text + "|";
        }
        return directory;
    };
    const struct {
        const char* name;
        std::vector<std::pair<quint16, std::string>> texts;
        const char* refusal; // a part of it; null for none
        const char* unread;  // likewise
    } cases[] = {
        {"a bar inside a quoted datum name", {{3073, "ESRI PE String = " + barred}}, "names \"/tmp/g.gsb\"", nullptr},
        {"a definition no system is built from", {{3073, "ESRI PE String = DICT:d.csv,1"}}, nullptr,
         "/d/k.tif: its coordinate system \"ESRI PE String = DICT:d.csv,1\" is not read"},
        {"one not built, then one naming a file",
         {{3073, "ESRI PE String = x"}, {2049, "ESRI PE String = " + barred}}, "names \"/tmp/g.gsb\"", nullptr},
        {"citations GDAL writes", {{1026, "WGS 84 / UTM zone 33N"}, {2049, "GCS Name = WGS 84|Datum = WGS_1984|"}},
         nullptr, nullptr},
        {"an ESRI definition without files", {{3073, "ESRI PE String = " + geographic({}).toStdString()}}, nullptr,
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string ascii;
        const std::vector<quint16> directory = keysOf(c.texts, ascii);
        const CrsDefinition::Verdict v =
            CrsDefinition::Judge(QStringLiteral("/d/k.tif")).geoKeys(directory, ascii.data(), ascii.size() + 1);
        if (c.refusal)
            EXPECT_THAT(v.refusal.toStdString(), HasSubstr(c.refusal));
        else
            EXPECT_TRUE(v.refusal.isEmpty()) << v.refusal.toStdString();
        if (c.unread) {
            EXPECT_THAT(v.unread.toStdString(), HasSubstr(c.unread));
        } else if (!c.refusal) {
            EXPECT_TRUE(v.unread.isEmpty()) << v.unread.toStdString();
        }
    }
    // A key that starts inside another's quoted name, as its offset says: judged from there.
    const std::string ascii = "NAME[\"" + grids + "\"]|";
    const std::vector<quint16> directory{1, 1, 0, 1, 3073, 34737, quint16(grids.size()), 6};
    EXPECT_THAT(
        CrsDefinition::Judge(QStringLiteral("/d/o.tif")).geoKeys(directory, ascii.data(), ascii.size()).refusal.toStdString(),
        HasSubstr("names \"/tmp/g.gsb\""));
}

// XML as GDAL's own reader yields it (a JPEG 2000 box of GML): character references decoded,
// each document after a box's binary header read alone, and what that reader cannot read
// judged as bytes. A "srsName" is read as a system: one nothing is built from is not read.
TEST(CrsDefinition, XmlIsJudgedAsGdalReadsIt)
{
    const std::string gml = R"(<gml:FeatureCollection><gml:Envelope srsName="urn:ogc:def:crs:EPSG::2180"/>)"
                            "</gml:FeatureCollection>";
    const std::string asoc = std::string("\0\0\0\x10lblgml.data\0\0\0\x60xml ", 23) + gml
                             + std::string("\0\0\0\x40xml ", 8);
    const struct {
        const char* name;
        std::string bytes;
        const char* file;
        const char* unread; // the text not read
    } cases[] = {
        {"a slash by reference", asoc + R"(<a srsName="+init=&#47;tmp&#47;x.fifo:1"/>)", "/tmp/x.fifo", nullptr},
        {"a key by reference", asoc + "<a>+in&#105;t=/tmp/x.fifo:1</a>", "/tmp/x.fifo", nullptr},
        {"no XML", asoc + "<a>+init=/tmp/x.fifo:1</b>", "/tmp/x.fifo", nullptr},
        {"before the XML", asoc + "+init=/tmp/x.fifo:1 <a/>", "/tmp/x.fifo", nullptr},
        {"an authority code", asoc, nullptr, nullptr},
        {"a dictionary entry as srsName", asoc + R"(<gml:Point gml:srsName="DICT:d.csv,1"/>)", nullptr, "DICT:d.csv,1"},
        {"a name no system has", asoc + R"(<a srsName="unknown"/><b>DICT:d.csv,1</b>)", nullptr, "unknown"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrsDefinition::Judge judge(QStringLiteral("/d/a.jp2"));
        const CrsDefinition::Verdict v = judge.xml(c.bytes.data(), c.bytes.size());
        if (c.file)
            EXPECT_THAT(v.refusal.toStdString(), HasSubstr("/d/a.jp2: its coordinate system names \"" + std::string(c.file)));
        else
            EXPECT_TRUE(v.refusal.isEmpty()) << v.refusal.toStdString();
        if (c.unread)
            EXPECT_EQ(v.unread.toStdString(), "/d/a.jp2: its coordinate system \"" + std::string(c.unread)
                                                  + "\" is not read: no system is built from it (a system is read "
                                                    "from WKT, PROJJSON, a PROJ string or an authority code)");
        else
            EXPECT_TRUE(v.unread.isEmpty()) << v.unread.toStdString();
    }
}

// What a library is handed in place of the file's text: the system PROJ built, in WKT; a
// text our context builds nothing from (what GDAL's own parser would read from a dictionary
// or a file, or look up by name; the empty and cut texts of real surveys) is read as no
// system, and one naming a file is refused.
TEST(CrsDefinition, SystemIsTheOnePROJBuiltOrNone)
{
    CrsDefinition::Judge judge(QStringLiteral("/d/a.las"));
    EXPECT_THAT(judge.system(QStringLiteral("+proj=utm +zone=33 +datum=WGS84")).definition.toStdString(),
                HasSubstr("PROJECTION[\"Transverse_Mercator\"]"));
    EXPECT_THAT(judge.system(QStringLiteral("EPSG:2180"), true).definition.toStdString(),
                HasSubstr("PROJCS[\"ETRS_1989_Poland_CS92\""));
    for (const char* unread : {"DICT:d.csv,1", "DICT:../../../tmp/d.csv,1", "/tmp/crs.prj", "no such system",
                               "EPSG:99999999", "''", "unknown", "GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"s\",6378137,298.3]]"}) {
        SCOPED_TRACE(unread);
        const CrsDefinition::Judge::System s = CrsDefinition::Judge(QStringLiteral("/d/b.las")).system(unread);
        EXPECT_TRUE(s.definition.isEmpty()) << s.definition.toStdString();
        EXPECT_TRUE(s.refusal.isEmpty()) << s.refusal.toStdString();
        EXPECT_EQ(s.unread.toStdString(), "/d/b.las: its coordinate system \"" + std::string(unread)
                                              + "\" is not read: no system is built from it (a system is read from "
                                                "WKT, PROJJSON, a PROJ string or an authority code)");
    }
    const CrsDefinition::Judge::System refused = CrsDefinition::Judge(QStringLiteral("/d/c.las")).system("+init=/tmp/x.fifo:1");
    EXPECT_TRUE(refused.definition.isEmpty());
    EXPECT_THAT(refused.refusal.toStdString(), HasSubstr("names \"/tmp/x.fifo\""));
}

// A system of the registry, judged without its operations, is read as the one PROJ builds of
// the text in a context of its own, whichever judge reads it after the first.
TEST(CrsDefinition, ARegistrySystemIsReadAsPROJBuildsIt)
{
    const ProjContextPtr plain = makeProjContext();
    ASSERT_TRUE(plain);
    const ProjLibrary& proj = projLibrary();
    const QString wgs84 = QStringLiteral(
        R"(GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563,AUTHORITY["EPSG","7030"]],)"
        R"(AUTHORITY["EPSG","6326"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,)"
        R"(AUTHORITY["EPSG","9122"]],AXIS["Latitude",NORTH],AXIS["Longitude",EAST],AUTHORITY["EPSG","4326"]])");
    for (const QString& text : {QString::fromLatin1(vxtest::kCs92Wkt1).arg(QString()), wgs84}) {
        SCOPED_TRACE(text.left(40).toStdString());
        PJ* built = proj.create(plain.get(), text.toUtf8().constData());
        ASSERT_TRUE(built);
        const QString expected = QString::fromUtf8(proj.as_wkt(plain.get(), built, PJ_WKT1_GDAL, nullptr));
        proj.destroy(built);
        EXPECT_TRUE(CrsDefinition::Judge(QStringLiteral("/d/a.las")).refusal(text).isEmpty());
        EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/b.las")).system(text).definition, expected);
        EXPECT_FALSE(CrsDefinition::Judge(QStringLiteral("/d/c.las")).system(text, true).definition.isEmpty());
    }
}

// One file's texts are bounded in count: past it the file is refused, unjudged.
TEST(CrsDefinition, AFileOfMoreTextsThanAnyHoldsIsRefused)
{
    CrsDefinition::Judge judge(QStringLiteral("/d/many.aux.xml"));
    QString why;
    for (int i = 0; i < 1100 && why.isEmpty(); ++i)
        why = judge.refusal(QStringLiteral("UNIT[\"u%1\",1]").arg(i));
    EXPECT_EQ(why, "/d/many.aux.xml: holds more than 1024 coordinate-system texts, more than such a file holds; it is "
                   "not read");
}

// The judges of one action share PROJ's work: once spent, a text not judged before refuses its
// file unjudged (counted), while a text the process knows is read as before.
TEST(CrsDefinition, ASpentBudgetRefusesOnlyTextsNotJudgedBefore)
{
    const QString known = geographic({});
    ASSERT_TRUE(CrsDefinition::refusal(known, QStringLiteral("/d/known.tif")).isEmpty());
    CrsDefinition::TimeBudget spent(std::chrono::milliseconds(0));
    const CrsDefinition::BudgetInUse use(&spent);
    EXPECT_TRUE(CrsDefinition::Judge(QStringLiteral("/d/again.tif")).refusal(known).isEmpty());
    EXPECT_EQ(spent.refusals(), 0);
    const QString fresh = geographic(R"(,EXTENSION["PROJ4_GRIDS","@null"])").replace("GRS 1980", "GRS 1980 x");
    EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/new.tif")).refusal(fresh),
              "/d/new.tif: its coordinate-system texts were not all judged within 0 s of PROJ's work, what the files "
              "opened together may take while they hold the window; it is not read");
    EXPECT_EQ(spent.refusals(), 1);
}

// The budget is PROJ's work, not the clock: a judge whose thread waits between two texts (as
// on a core shared with busy programs) has spent nothing while it waited.
TEST(CrsDefinition, TimeOffTheJudgesThreadIsNotCounted)
{
    const auto fresh = [](int i) {
        return geographic({}).replace("GRS 1980", QStringLiteral("GRS 1980 waited %1 %2").arg(i).arg(std::rand()));
    };
    CrsDefinition::TimeBudget budget(std::chrono::milliseconds(400));
    const CrsDefinition::BudgetInUse use(&budget);
    CrsDefinition::Judge judge(QStringLiteral("/d/slow.tif"));
    EXPECT_TRUE(judge.refusal(fresh(1)).isEmpty());
    // The judge's thread waits while another works longer than the whole budget.
    std::thread other([] {
        timespec worked{};
        volatile unsigned long spins = 0;
        do {
            for (int k = 0; k < 100000; ++k)
                spins = spins + 1;
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &worked);
        } while (worked.tv_sec * 1000 + worked.tv_nsec / 1000000 < 600);
    });
    other.join();
    EXPECT_FALSE(budget.spent());
    EXPECT_TRUE(judge.refusal(fresh(2)).isEmpty());
    EXPECT_EQ(budget.refusals(), 0);
}

// Texts PROJ reads only as names (a word before "(", or before "[" but no WKT keyword), which
// it would look up in its database, are never handed to it: with the budget spent they refuse
// nothing. What is inside them is judged all the same; so is a keyword PROJ reads as WKT.
TEST(CrsDefinition, NamesAreNotHandedToPROJButWhatTheyHoldIs)
{
    const QString grids = geographic(R"(,EXTENSION["PROJ4_GRIDS","/tmp/named.gsb"])");
    struct Case {
        const char* text;
        QString refusal; // the file PROJ asks for; empty when nothing is judged
    };
    const Case cases[] = {
        {"r.aux(:Layer_1:_ss_2_)", {}},
        {"IMAGINE 2X2 Resampling r.aux(:Layer_1:_ss_4_) Layer_1", {}},
        {"GEOGCS(\"never built\",DATUM(\"d\"))", {}},
        {"Eimg_Layer[\"not WKT\",1]", {}},
        {"layer(", {}},
    };
    CrsDefinition::TimeBudget spent(std::chrono::milliseconds(0));
    {
        const CrsDefinition::BudgetInUse use(&spent);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.text);
            EXPECT_TRUE(CrsDefinition::Judge(QStringLiteral("/d/r.aux")).refusal(QString::fromUtf8(c.text)).isEmpty());
        }
        EXPECT_EQ(spent.refusals(), 0);
        EXPECT_THAT(CrsDefinition::Judge(QStringLiteral("/d/r.aux")).refusal("geogcs[\"x\"]").toStdString(),
                    HasSubstr("within 0 s of PROJ's work"));
    }
    for (const QString& holder : {"layer(" + grids + ")", "Eimg_Layer[\"x\"," + grids + "]"}) {
        SCOPED_TRACE(holder.toStdString());
        EXPECT_THAT(CrsDefinition::Judge(QStringLiteral("/d/r.aux")).refusal(holder).toStdString(),
                    HasSubstr("names \"/tmp/named.gsb\""));
    }
}

// A text longer or nested deeper than any system's is refused unjudged, whoever reads it and
// whatever PROJ would make of it.
TEST(CrsDefinition, TextsLargerOrDeeperThanASystemsAreRefused)
{
    const QString deep = "GEOGCS[" + QString("UNIT[").repeated(80) + QString("]").repeated(81);
    const QString huge = "GEOGCS[\"" + QString(300 * 1024, QLatin1Char('x')) + "\"]";
    const QString hugeName = QString(300 * 1024, QLatin1Char('x'));
    EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/deep.las")).refusal(deep),
              "/d/deep.las: holds a coordinate-system text nested 81 deep, deeper than a system's text; it is not read");
    EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/deep.las")).system(deep).refusal,
              "/d/deep.las: holds a coordinate-system text nested 81 deep, deeper than a system's text; it is not read");
    EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/huge.las")).refusal(huge),
              "/d/huge.las: holds a coordinate-system text of 300 KB, more than a system's text holds; it is not read");
    // Read as a system, a name too.
    EXPECT_EQ(CrsDefinition::Judge(QStringLiteral("/d/huge.las")).system(hugeName).refusal,
              "/d/huge.las: holds a coordinate-system text of 300 KB, more than a system's text holds; it is not read");
    // As deep as a bound compound system in PROJJSON: judged.
    EXPECT_TRUE(CrsDefinition::Judge(QStringLiteral("/d/json.las")).refusal(QString::fromLatin1(kJson).arg(R"("value":"@null")")).isEmpty());
}
