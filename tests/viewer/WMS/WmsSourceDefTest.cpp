// A WMS source definition written to settings and read back, and read from an older file.
#include "Settings/WmsSourceDef.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(WmsSourceDef, RoundTripThroughSettings)
{
    QTemporaryDir dir;
    wmssourcedef def;
    def.name = QStringLiteral("ortho");
    def.url = QStringLiteral("http://h/cgi?map=/srv/a.map");
    def.version = QStringLiteral("1.1.1");
    def.srs = SrsInfo{QStringLiteral("EPSG:2180"), 1.5, 2.5, 3.5, 4.5, true};
    def.reverseXY = true;
    def.maxWidth = 2048;
    def.maxHeight = 1024;
    wmslayer a;
    a.name = QStringLiteral("roads");
    a.title = QStringLiteral("Roads, all");
    a.srs = SrsInfo{QStringLiteral("EPSG:4326"), 49, 14, 55, 24, true};
    a.set = true;
    wmslayer b = a;
    b.name = QStringLiteral("rivers");
    b.set = false;
    def.layers = {a, b};
    {
        QSettings qs(dir.filePath("p.ini"), QSettings::IniFormat);
        qs.beginGroup("S");
        def.Write(qs);
    }
    QSettings qs(dir.filePath("p.ini"), QSettings::IniFormat);
    qs.beginGroup("S");
    EXPECT_EQ(qs.value("Layers/1/Selected").toInt(), 1);
    wmssourcedef back;
    back.reverseXY = false;
    back.Read(qs);
    EXPECT_TRUE(back == def);
    EXPECT_EQ(back.maxWidth, 2048);
    EXPECT_EQ(back.maxHeight, 1024);
    ASSERT_EQ(back.layers.size(), 2);
    EXPECT_EQ(back.layers[0].title, a.title);
    EXPECT_EQ(back.layers[0].srs, a.srs);
    EXPECT_TRUE(back.layers[0].set);
    EXPECT_FALSE(back.layers[1].set);
    EXPECT_EQ(back.GetNames(), QStringLiteral("roads"));
    EXPECT_EQ(back.getEPSGCode(), 2180);
}

TEST(WmsSourceDef, OlderFileWithoutReverseXY)
{
    QTemporaryDir dir;
    {
        QSettings qs(dir.filePath("old.ini"), QSettings::IniFormat);
        qs.setValue("Name", "old");
        qs.setValue("SRS_Name", "urn:ogc:def:crs:EPSG::2180");
    }
    QSettings qs(dir.filePath("old.ini"), QSettings::IniFormat);
    wmssourcedef def;
    def.reverseXY = true;
    def.Read(qs);
    EXPECT_FALSE(def.reverseXY);
    EXPECT_EQ(def.maxWidth, 0); // no limit named: none
    EXPECT_EQ(def.maxHeight, 0);
    EXPECT_EQ(def.getEPSGCode(), 2180);
    EXPECT_TRUE(def.layers.isEmpty());
}
