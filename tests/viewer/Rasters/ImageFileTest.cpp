// ImageFile against rasters that GDAL writes here: every colour model it draws and the
// ones it refuses, the blocks it hands out, the box and matrix it reports, and that
// opening and drawing leave nothing beside the image.
#include "Rasters/ImageFile.h"
#include "Rasters/RasterConvertManager.h"
#include "Settings/ViewerState.h"
#include "TestRasters.h"
#include "Common/LocalPath.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <functional>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::HasSubstr;
using testing::StartsWith;

namespace {

struct Bgra {
    int b, g, r, a;
    bool operator==(const Bgra&) const = default;
};

void PrintTo(const Bgra& c, std::ostream* os)
{
    *os << "BGRA(" << c.b << ", " << c.g << ", " << c.r << ", " << c.a << ")";
}

Bgra pixelAt(const SRGBA* pixels, const SIntRect& rect, int c, int r)
{
    const auto* p = reinterpret_cast<const unsigned char*>(pixels + size_t(r) * (rect.m_XMax - rect.m_XMin) + c);
    return Bgra{p[0], p[1], p[2], p[3]};
}

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        appstate.coordInfo.Reset();
        appstate.coordInfo.SetOrigin(500000.0, 6000000.0, 0.0);
    }
    QString path(const QString& name) const { return dir.filePath(name); }

    // Opens the image and reads one block of the whole image at its own pixel size.
    bool readWhole(ImageFile& image, SIntRect& rect, SRGBA*& pixels, double pixel = 1.0)
    {
        SDoubleBBox box;
        image.getBoundBox(box);
        const SDoubleRect range{box.m_XMin, box.m_YMin, box.m_XMax, box.m_YMax};
        CMatrix3d toGlobal;
        TileCoords tc;
        return image.reset(range, pixel, toGlobal, tc) && image.getPixels(rect, pixels);
    }

    QTemporaryDir dir;
};

struct ColourModel {
    const char* name;
    testrasters::Spec spec;
    Bgra expected; // pixel (0, 0)
};

GDALColorEntry entry(short c1, short c2, short c3, short c4)
{
    return GDALColorEntry{c1, c2, c3, c4};
}

void PrintTo(const ColourModel& c, std::ostream* os)
{
    *os << c.name;
}

std::vector<ColourModel> colourModels()
{
    std::vector<ColourModel> cases;
    testrasters::Spec rgb;
    rgb.value = [](int b, int, int) { return 10 * (b + 1); };
    cases.push_back({"RgbOpaque", rgb, Bgra{30, 20, 10, 255}});
    testrasters::Spec rgba = rgb;
    rgba.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand};
    cases.push_back({"RgbaKeepsAlpha", rgba, Bgra{30, 20, 10, 40}});
    testrasters::Spec grey;
    grey.bands = {GCI_GrayIndex};
    grey.value = [](int, int, int) { return 77; };
    cases.push_back({"OneBandGrey", grey, Bgra{77, 77, 77, 255}});
    testrasters::Spec greyAlpha;
    greyAlpha.bands = {GCI_GrayIndex, GCI_AlphaBand};
    greyAlpha.value = [](int b, int, int) { return b == 0 ? 90 : 200; };
    cases.push_back({"GreyWithAlphaStaysGrey", greyAlpha, Bgra{90, 90, 90, 200}});
    // GDAL's own GeoTIFFs of bands wider than a byte say grey for band 1 and nothing for the
    // others: three such bands are red, green and blue in their order.
    testrasters::Spec unnamed = rgb;
    unnamed.bands = {GCI_GrayIndex, GCI_Undefined, GCI_Undefined};
    cases.push_back({"ThreeUnnamedBandsAreRgb", unnamed, Bgra{30, 20, 10, 255}});
    testrasters::Spec infrared = rgb;
    infrared.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_Undefined};
    cases.push_back({"AFourthBandOfNoColourIsNotDrawn", infrared, Bgra{30, 20, 10, 255}});
    testrasters::Spec paletteRgb;
    paletteRgb.bands = {GCI_PaletteIndex};
    paletteRgb.value = [](int, int, int) { return 1; };
    paletteRgb.palette = {entry(0, 0, 0, 255), entry(200, 100, 50, 128)};
    // GeoTIFF keeps colour maps without alpha, 256 entries long.
    cases.push_back({"PaletteRgbUsesItsColours", paletteRgb, Bgra{50, 100, 200, 255}});
    return cases;
}

class ImageFileColourModels : public ImageFileTest, public ::testing::WithParamInterface<ColourModel> {};

TEST_P(ImageFileColourModels, DrawsPixelAsBgra)
{
    const QString file = path("model.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(file, GetParam().spec));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess) << err.toStdString();
    SIntRect rect;
    SRGBA* pixels = nullptr;
    ASSERT_TRUE(readWhole(image, rect, pixels));
    EXPECT_EQ(pixelAt(pixels, rect, 0, 0), GetParam().expected);
}

// Bands wider than 8 bits are drawn from their range: a 16-bit orthophoto, a height model in
// signed 16 bits or in floats look as their 8-bit copies do.
TEST_F(ImageFileTest, WideBandsLookAsTheirEightBitCopies)
{
    struct Case {
        const char* name;
        std::vector<GDALColorInterp> bands;
        GDALDataType type;
        std::function<double(double)> widen;
        bool flat = false; // one value throughout
    };
    const std::vector<GDALColorInterp> rgb{GCI_RedBand, GCI_GreenBand, GCI_BlueBand};
    const std::vector<GDALColorInterp> rgba{GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand};
    const Case cases[] = {
        {"UInt16 RGB", rgb, GDT_UInt16, [](double v) { return v * 257; }},
        {"UInt16 RGBA", rgba, GDT_UInt16, [](double v) { return v * 257; }},
        {"UInt16 grey", {GCI_GrayIndex}, GDT_UInt16, [](double v) { return v * 200 + 1000; }},
        {"Int16 heights", {GCI_GrayIndex}, GDT_Int16, [](double v) { return v * 10 - 1200; }},
        {"Float32 heights", {GCI_GrayIndex}, GDT_Float32, [](double v) { return v * 0.25 + 101.5; }},
        {"UInt16 flat", rgb, GDT_UInt16, [](double v) { return v * 257; }, true},
    };
    for (const Case& k : cases) {
        // Every band spans 0..255 in the 8-bit copy, or holds one value.
        const auto value = [&k](int b, int c, int r) {
            return k.flat ? 40.0 * (b + 1) : double((c * 4 + r + b * 50) % 256);
        };
        testrasters::Spec narrow;
        narrow.bands = k.bands;
        narrow.value = value;
        testrasters::Spec wide = narrow;
        wide.type = k.type;
        wide.value = [&](int b, int c, int r) { return k.widen(value(b, c, r)); };
        const QString narrowFile = path(QString("narrow %1.tif").arg(k.name));
        const QString wideFile = path(QString("wide %1.tif").arg(k.name));
        ASSERT_TRUE(testrasters::writeGeoTiff(narrowFile, narrow)) << k.name;
        ASSERT_TRUE(testrasters::writeGeoTiff(wideFile, wide)) << k.name;
        ImageFile eight(narrowFile), sixteen(wideFile);
        QString err;
        ASSERT_EQ(eight.Open(narrowFile, err), tvSuccess) << k.name << err.toStdString();
        ASSERT_EQ(sixteen.Open(wideFile, err), tvSuccess) << k.name << err.toStdString();
        SIntRect rect8, rect16;
        SRGBA *pixels8 = nullptr, *pixels16 = nullptr;
        ASSERT_TRUE(readWhole(eight, rect8, pixels8)) << k.name;
        const std::vector<SRGBA> copy8(pixels8, pixels8 + 64 * 64);
        ASSERT_TRUE(readWhole(sixteen, rect16, pixels16)) << k.name;
        ASSERT_EQ(rect16.m_XMax, rect8.m_XMax);
        int worst = 0;
        for (int i = 0; i < 64 * 64; ++i) {
            const auto* a = reinterpret_cast<const unsigned char*>(&copy8[size_t(i)]);
            const auto* b = reinterpret_cast<const unsigned char*>(pixels16 + i);
            for (int ch = 0; ch < 4; ++ch)
                worst = std::max(worst, std::abs(int(a[ch]) - int(b[ch])));
        }
        EXPECT_LE(worst, 1) << k.name;
    }
}

// A block of a pixel count that is not a multiple of four: the last pixels get their
// colour and opacity as the first ones do.
TEST_P(ImageFileColourModels, DrawsEveryPixelOfAnOddSizedBlock)
{
    const QString file = path("odd.tif");
    testrasters::Spec spec = GetParam().spec;
    spec.cols = 13;
    spec.rows = 7;
    ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess) << err.toStdString();
    SIntRect rect;
    SRGBA* pixels = nullptr;
    ASSERT_TRUE(readWhole(image, rect, pixels));
    ASSERT_EQ(rect.m_XMax - rect.m_XMin, 13);
    ASSERT_EQ(rect.m_YMax - rect.m_YMin, 7);
    for (int r = 0; r < 7; ++r)
        for (int c = 0; c < 13; ++c)
            ASSERT_EQ(pixelAt(pixels, rect, c, r), GetParam().expected) << "column " << c << ", row " << r;
}

// The fourth bytes an opaque image set once are kept for its next blocks: blocks that grow,
// shrink and grow again, and a reload from an image with alpha and back, each come out
// whole.
TEST_F(ImageFileTest, EveryBlockHasTheAlphaOfItsImageAcrossSizesAndReloads)
{
    const QString rgbFile = path("rgb.tif"), rgbaFile = path("rgba.tif");
    testrasters::Spec rgb;
    rgb.cols = 13;
    rgb.rows = 7;
    testrasters::Spec rgba = rgb;
    rgba.bands = {GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand};
    ASSERT_TRUE(testrasters::writeGeoTiff(rgbFile, rgb));
    ASSERT_TRUE(testrasters::writeGeoTiff(rgbaFile, rgba));
    struct Read {
        const QString& file;
        double pixel;
        int alpha;
    };
    const Read reads[] = {{rgbFile, 0.5, 255}, {rgbFile, 2.0, 255}, {rgbFile, 0.25, 255},
                          {rgbaFile, 0.5, 40}, {rgbFile, 0.5, 255}};
    ImageFile image(rgbFile);
    QString opened;
    for (const Read& read : reads) {
        QString err;
        if (read.file != opened) {
            ASSERT_EQ(image.Reload(read.file, err), tvSuccess) << err.toStdString();
            opened = read.file;
        }
        SIntRect rect;
        SRGBA* pixels = nullptr;
        ASSERT_TRUE(readWhole(image, rect, pixels, read.pixel));
        const int cols = rect.m_XMax - rect.m_XMin, rows = rect.m_YMax - rect.m_YMin;
        ASSERT_EQ(cols, int(std::ceil(13 / read.pixel)));
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                ASSERT_EQ(pixelAt(pixels, rect, c, r).a, read.alpha)
                    << read.file.toStdString() << " at " << read.pixel << ": column " << c << ", row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(All, ImageFileColourModels, ::testing::ValuesIn(colourModels()),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(ImageFileTest, RefusesWithTheReasonNamingTheFile)
{
    const QString missing = path("missing.tif");
    const QString plain = path("plain.tif");
    testrasters::Spec noGeo;
    noGeo.georeferenced = false;
    ASSERT_TRUE(testrasters::writeGeoTiff(plain, noGeo));
    const QString notImage = path("text.tif");
    {
        QFile f(notImage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("no raster here\n");
    }

    struct Case {
        QString file;
        QString expected;
    };
    const Case cases[] = {
        {missing, "File " + missing + "\ndoes not exist."},
        {plain, "File " + plain + "\nis not georeferenced.\n"},
        {notImage, "GDALOpen failed - "},
    };
    RasterConvertManager histograms;
    for (const Case& c : cases) {
        ImageFile image(c.file, &histograms);
        QString err;
        EXPECT_EQ(image.Open(c.file, err), tvError) << c.file.toStdString();
        EXPECT_THAT(err.toStdString(), StartsWith(c.expected.toStdString()));
    }
    // A refused raster asks for no histogram job.
    EXPECT_TRUE(histograms.queued().empty());
}

// Palettes that GeoTIFF does not keep (other colour models, alpha, short tables), on a band
// in memory.
TEST(ImageFilePalette, ColourModelsOfOneBand)
{
    testrasters::registerDrivers();
    struct Case {
        const char* name;
        GDALPaletteInterp interp;
        GDALColorEntry second; // entry 1
        bool drawn;
        Bgra expected; // palette entry 1 as B, G, R, A
        GDALColorInterp band = GCI_PaletteIndex;
    };
    const Case cases[] = {
        {"Grey", GPI_Gray, entry(60, 0, 0, 0), true, Bgra{60, 60, 60, 255}},
        // (255 - c) * (255 - 51) / 255 in integers: 160, 80, 0
        {"Cmyk", GPI_CMYK, entry(55, 155, 255, 51), true, Bgra{0, 80, 160, 255}},
        {"CmykFullBlack", GPI_CMYK, entry(55, 155, 255, 255), true, Bgra{0, 100, 200, 255}},
        {"RgbWithAlpha", GPI_RGB, entry(200, 100, 50, 128), true, Bgra{50, 100, 200, 128}},
        {"Hls", GPI_HLS, entry(1, 2, 3, 4), false, Bgra{}},
        {"UndefinedBand", GPI_RGB, entry(1, 2, 3, 4), false, Bgra{}, GCI_Undefined},
    };
    for (const Case& c : cases) {
        GDALDatasetH ds = GDALCreate(GDALGetDriverByName("MEM"), "", 4, 4, 1, GDT_Byte, nullptr);
        ASSERT_TRUE(ds);
        GDALRasterBandH band = GDALGetRasterBand(ds, 1);
        GDALColorTableH table = GDALCreateColorTable(c.interp);
        const GDALColorEntry first = entry(0, 0, 0, 0);
        GDALSetColorEntry(table, 0, &first);
        GDALSetColorEntry(table, 1, &c.second);
        if (c.band == GCI_PaletteIndex)
            GDALSetRasterColorTable(band, table);
        GDALSetRasterColorInterpretation(band, c.band);
        GDALDestroyColorTable(table);
        std::vector<SRGBA> palette;
        EXPECT_EQ(ImageFile::makePalette(band, palette), c.drawn) << c.name;
        if (c.drawn) {
            ASSERT_EQ(palette.size(), 256u);
            EXPECT_EQ((Bgra{palette[1].b, palette[1].g, palette[1].r, palette[1].a}), c.expected) << c.name;
            EXPECT_EQ(palette[2].a, 0) << c.name << ": beyond the table";
        }
        GDALClose(ds);
    }
}

TEST_F(ImageFileTest, NorthUpBoxIsOrderedAndMatrixShiftsByOrigin)
{
    const QString file = path("box.tif");
    testrasters::Spec spec;
    spec.cols = 40;
    spec.rows = 20;
    spec.pixel = 0.5;
    spec.originX = 501000.0;
    spec.originY = 6002000.0;
    ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess);
    SDoubleBBox box;
    ASSERT_TRUE(image.getBoundBox(box));
    EXPECT_DOUBLE_EQ(box.m_XMin, 1000.0);
    EXPECT_DOUBLE_EQ(box.m_XMax, 1020.0);
    EXPECT_DOUBLE_EQ(box.m_YMin, 1990.0);
    EXPECT_DOUBLE_EQ(box.m_YMax, 2000.0);
    EXPECT_DOUBLE_EQ(box.m_ZMin, -1.0);
    EXPECT_DOUBLE_EQ(box.m_ZMax, 1.0);
    const CVector3d corner = image.GetTransformationMatrix() * CVector3d(40, 20, 0);
    EXPECT_DOUBLE_EQ(corner.m_X, 1020.0);
    EXPECT_DOUBLE_EQ(corner.m_Y, 1990.0);
    EXPECT_EQ(image.getWidth(), 40);
    EXPECT_EQ(image.getHeight(), 20);
}

// Read without an origin, the image waits, drawn nowhere, for whoever sets it; placed with none
// set, it sets the origin from its corner in whole kilometres.
// Read before the origin is decided, an image is drawn nowhere; its corner, as it claims the
// origin, sets it in whole kilometres, and place() then places it.
TEST_F(ImageFileTest, AnImageReadWithoutAnOriginWaitsAndItsCornerGivesWholeKilometres)
{
    appstate.coordInfo.Reset();
    const QString file = path("origin.tif");
    testrasters::Spec spec;
    spec.originX = 512345.6;
    spec.originY = 6001999.9;
    ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess);
    EXPECT_FALSE(appstate.coordInfo.isGOSet());
    EXPECT_FALSE(image.isPlaced());
    EXPECT_FALSE(image.place()) << "no origin yet";
    SDoubleBBox box;
    EXPECT_FALSE(image.getBoundBox(box));
    CMatrix3d toGlobal;
    TileCoords tc;
    EXPECT_FALSE(image.reset(SDoubleRect{-1e9, -1e9, 1e9, 1e9}, 1.0, toGlobal, tc)) << "drawn nowhere";
    const std::optional<std::pair<double, double>> corner = image.corner();
    ASSERT_TRUE(corner);
    OriginClaim claim = appstate.coordInfo.origins().openAt(corner->first, corner->second, 0.0);
    ASSERT_TRUE(claim.isPlaced());
    ASSERT_TRUE(image.place());
    EXPECT_TRUE(image.isPlaced());
    EXPECT_DOUBLE_EQ(appstate.coordInfo.GetOriginX(), 512000.0);
    EXPECT_DOUBLE_EQ(appstate.coordInfo.GetOriginY(), 6001000.0);
    ASSERT_TRUE(image.getBoundBox(box));
    EXPECT_NEAR(box.m_XMin, 345.6, 1e-9);
}

TEST_F(ImageFileTest, BlocksFollowTheRequestedPixelSizeAndPlace)
{
    const QString file = path("sizes.tif");
    testrasters::Spec spec;
    spec.cols = 200;
    spec.rows = 100;
    // Left half red, right half blue.
    spec.value = [](int b, int c, int) { return (b == 0 && c < 100) || (b == 2 && c >= 100) ? 255 : 0; };
    ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess);
    CMatrix3d toGlobal;
    TileCoords tc;
    SIntRect rect;
    SRGBA* pixels = nullptr;

    // Ten times the image's pixel: a tenth of the window in each direction.
    ASSERT_TRUE(image.reset(SDoubleRect{0, -100, 200, 0}, 10.0, toGlobal, tc));
    ASSERT_TRUE(image.getPixels(rect, pixels));
    EXPECT_EQ(rect.m_XMax - rect.m_XMin, 20);
    EXPECT_EQ(rect.m_YMax - rect.m_YMin, 10);
    EXPECT_EQ(pixelAt(pixels, rect, 2, 5), (Bgra{0, 0, 255, 255}));
    EXPECT_EQ(pixelAt(pixels, rect, 17, 5), (Bgra{255, 0, 0, 255}));
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[0], 10.0);
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[5], -10.0);
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[12], 0.0);
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[13], 0.0);

    // A range reaching past the image's right and top edges: the block covers only the
    // image, its corner at the image's edge on the range's pixel grid.
    ASSERT_TRUE(image.reset(SDoubleRect{150, -60, 290, 40}, 2.0, toGlobal, tc));
    ASSERT_TRUE(image.getPixels(rect, pixels));
    EXPECT_EQ(rect.m_XMax - rect.m_XMin, 25);
    EXPECT_EQ(rect.m_YMax - rect.m_YMin, 30);
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[12], 150.0);
    EXPECT_DOUBLE_EQ(toGlobal.m_Matrix[13], 0.0);

    // A range that misses the image: nothing.
    EXPECT_FALSE(image.reset(SDoubleRect{300, 0, 400, 50}, 1.0, toGlobal, tc));
    EXPECT_FALSE(image.getPixels(rect, pixels));
    // A pixel size that is no positive finite number: nothing, at once.
    for (double bad : {0.0, -1.0, std::nan(""), HUGE_VAL})
        EXPECT_FALSE(image.reset(SDoubleRect{0, -100, 200, 0}, bad, toGlobal, tc));
    // A block larger than any tile would be is refused rather than allocated.
    EXPECT_FALSE(image.reset(SDoubleRect{0, -100, 200, 0}, 0.001, toGlobal, tc));
}

// Each block pixel shows the image pixel under its centre, whether the block enlarges whole
// image pixels (read at the image's size and repeated), shrinks them (red, green and blue
// read in the file's order and swapped, to an odd count of pixels), or starts inside the
// image and reaches past its edge; for each way the bands are read.
TEST_F(ImageFileTest, BlockPixelsShowTheImagePixelUnderTheirCentres)
{
    struct Model {
        const char* name;
        std::vector<GDALColorInterp> bands;
        std::function<Bgra(int c, int r)> expected;
    };
    auto value = [](int b, int c, int r) { return (b * 80 + c * 5 + r * 11) & 255; };
    const std::vector<GDALColorEntry> palette = {entry(200, 100, 50, 255), entry(10, 20, 30, 255),
                                                 entry(0, 255, 0, 255), entry(255, 255, 255, 255)};
    const Model models[] = {
        {"rgb", {GCI_RedBand, GCI_GreenBand, GCI_BlueBand},
         [&](int c, int r) { return Bgra{value(2, c, r), value(1, c, r), value(0, c, r), 255}; }},
        {"rgba", {GCI_RedBand, GCI_GreenBand, GCI_BlueBand, GCI_AlphaBand},
         [&](int c, int r) { return Bgra{value(2, c, r), value(1, c, r), value(0, c, r), value(3, c, r)}; }},
        {"grey+alpha", {GCI_GrayIndex, GCI_AlphaBand},
         [&](int c, int r) { return Bgra{value(0, c, r), value(0, c, r), value(0, c, r), value(1, c, r)}; }},
        {"palette", {GCI_PaletteIndex},
         [&](int c, int r) {
             const GDALColorEntry& e = palette[size_t(c + 2 * r) % 4];
             return Bgra{e.c3, e.c2, e.c1, 255};
         }},
    };
    struct Read {
        SDoubleRect range;
        double pixel;
    };
    const Read reads[] = {{{0, -24, 40, 0}, 0.5},   {{0, -24, 40, 0}, 0.25}, {{7, -20, 60, -3}, 0.5},
                          {{13, -9, 30, -2}, 0.25}, {{0, -24, 40, 0}, 2.0},  {{2, -22, 40, 0}, 2.0},
                          {{0, -24, 40, 0}, 1.0}};
    for (const Model& model : models) {
        const QString file = path(QString::fromLatin1(model.name) + ".tif");
        testrasters::Spec spec;
        spec.cols = 40;
        spec.rows = 24;
        spec.bands = model.bands;
        if (model.bands[0] == GCI_PaletteIndex) {
            spec.value = [](int, int c, int r) { return (c + 2 * r) % 4; };
            spec.palette = palette;
        } else {
            spec.value = value;
        }
        ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
        ImageFile image(file);
        QString err;
        ASSERT_EQ(image.Open(file, err), tvSuccess) << err.toStdString();
        for (const Read& read : reads) {
            CMatrix3d toGlobal;
            TileCoords tc;
            SIntRect rect;
            SRGBA* pixels = nullptr;
            ASSERT_TRUE(image.reset(read.range, read.pixel, toGlobal, tc));
            ASSERT_TRUE(image.getPixels(rect, pixels));
            const double x0 = toGlobal.m_Matrix[12], yTop = toGlobal.m_Matrix[13];
            for (int r = 0; r < rect.m_YMax; ++r)
                for (int c = 0; c < rect.m_XMax; ++c) {
                    const int col = int(std::floor(x0 + (c + 0.5) * read.pixel));
                    const int row = int(std::floor(-(yTop - (r + 0.5) * read.pixel)));
                    ASSERT_EQ(pixelAt(pixels, rect, c, r), model.expected(col, row))
                        << model.name << " at " << read.pixel << " from " << read.range.m_XMin << ": column " << c
                        << ", row " << r;
                }
        }
    }
}

TEST_F(ImageFileTest, JpegWithWorldFileAndJpeg2000AreRead)
{
    const QString tif = path("source.tif");
    testrasters::Spec spec;
    spec.value = [](int b, int, int) { return b == 1 ? 200 : 0; };
    ASSERT_TRUE(testrasters::writeGeoTiff(tif, spec));
    const QString jpg = path("photo.jpg");
    ASSERT_TRUE(testrasters::copyAs(tif, jpg, "JPEG", {"WORLDFILE=YES", "QUALITY=100"}));
    QStringList files = {jpg};
    const QString jp2 = path("photo.jp2");
    if (testrasters::copyAs(tif, jp2, "JP2OpenJPEG", {"QUALITY=100", "REVERSIBLE=YES"}))
        files << jp2;
    else
        ADD_FAILURE() << "GDAL has no JPEG 2000 driver";
    for (const QString& file : files) {
        ImageFile image(file);
        QString err;
        ASSERT_EQ(image.Open(file, err), tvSuccess) << file.toStdString() << ": " << err.toStdString();
        SIntRect rect;
        SRGBA* pixels = nullptr;
        ASSERT_TRUE(readWhole(image, rect, pixels)) << file.toStdString();
        const Bgra p = pixelAt(pixels, rect, 5, 5);
        EXPECT_NEAR(p.g, 200, 3) << file.toStdString();
        EXPECT_LE(p.r, 3);
        EXPECT_EQ(p.a, 255);
    }
}

// Rasters in a folder named in an 8-bit desktop's encoding (ISO-8859-1 "Ölçüm") are opened
// and drawn by their bytes, a JPEG placed by its world file beside it too: GDAL was handed
// the name's UTF-8 form, which names no file (the raster was "missing" and nothing said).
TEST_F(ImageFileTest, RastersInAFolderNamedInAnEightBitEncodingAreReadWithTheirWorldFiles)
{
    ASSERT_TRUE(QDir().mkdir(path("plain")));
    testrasters::Spec spec;
    spec.value = [](int b, int, int) { return b == 1 ? 200 : 0; };
    ASSERT_TRUE(testrasters::writeGeoTiff(path("plain/source.tif"), spec));
    ASSERT_TRUE(testrasters::copyAs(path("plain/source.tif"), path("plain/photo.jpg"), "JPEG",
                                    {"WORLDFILE=YES", "QUALITY=100"}));
    const QByteArray folder = LocalPath::toBytes(dir.path()) + "/\xd6l\xe7\xfcm";
    ASSERT_EQ(::rename(LocalPath::toBytes(path("plain")).constData(), folder.constData()), 0);
    for (const char* name : {"/source.tif", "/photo.jpg"}) {
        const QString file = LocalPath::fromBytes(folder + name);
        ImageFile image(file);
        QString err;
        ASSERT_EQ(image.Open(file, err), tvSuccess) << name << ": " << err.toStdString();
        SIntRect rect;
        SRGBA* pixels = nullptr;
        ASSERT_TRUE(readWhole(image, rect, pixels)) << name;
        EXPECT_NEAR(pixelAt(pixels, rect, 5, 5).g, 200, 3) << name;
        SDoubleBBox box;
        image.getBoundBox(box);
        EXPECT_GT(box.m_XMax - box.m_XMin, 0.0) << name << ": placed";
    }
    ::rename(folder.constData(), LocalPath::toBytes(path("plain")).constData()); // for QTemporaryDir's removal
}

TEST_F(ImageFileTest, OpeningAndDrawingWriteNothingBesideTheImage)
{
    const QString file = path("clean.tif");
    testrasters::Spec spec;
    spec.cols = 300;
    spec.rows = 300;
    ASSERT_TRUE(testrasters::writeGeoTiff(file, spec));
    const QStringList before = testrasters::filesIn(dir.path());
    {
        ImageFile image(file);
        QString err;
        ASSERT_EQ(image.Open(file, err), tvSuccess);
        SIntRect rect;
        SRGBA* pixels = nullptr;
        ASSERT_TRUE(readWhole(image, rect, pixels, 4.0));
        ASSERT_EQ(image.Reload(file, err), tvSuccess);
        ASSERT_TRUE(readWhole(image, rect, pixels, 0.5));
    }
    EXPECT_EQ(testrasters::filesIn(dir.path()), before);
}

TEST_F(ImageFileTest, FailedReadIsReportedOncePerImage)
{
    const QString file = path("vanishing.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(file, testrasters::Spec()));
    ImageFile image(file);
    QString err;
    ASSERT_EQ(image.Open(file, err), tvSuccess);
    QSignalSpy failed(&image, &ImageFile::readFailed);
    ASSERT_TRUE(QFile::remove(file));
    CMatrix3d toGlobal;
    TileCoords tc;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(image.reset(SDoubleRect{0, -64, 64, 0}, 1.0, toGlobal, tc));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), QString::fromUtf8("Raster read error"));
    EXPECT_THAT(failed[0][1].toString().toStdString(), HasSubstr("vanishing.tif"));
}

TEST_F(ImageFileTest, AcceptedRasterAsksOnceForItsHistogramJob)
{
    struct Job : IRasterHistogramJob {
        explicit Job(int& alive) : alive(alive) { ++alive; }
        ~Job() override { --alive; }
        void setEndFlag(bool) override {}
        int& alive;
    };
    int alive = 0;
    RasterConvertManager histograms;
    histograms.setJobFactory([&](const QString&) { return std::make_unique<Job>(alive); });
    const QString file = path("hist.tif");
    ASSERT_TRUE(testrasters::writeGeoTiff(file, testrasters::Spec()));
    ImageFile first(file, &histograms);
    ImageFile second(file, &histograms);
    QString err;
    ASSERT_EQ(first.Open(file, err), tvSuccess);
    ASSERT_EQ(second.Open(file, err), tvSuccess);
    ASSERT_EQ(histograms.queued().size(), 1u);
    EXPECT_EQ(histograms.queued().front().fName, file);
    EXPECT_EQ(alive, 1); // the second job was released, not leaked
    EXPECT_EQ(histograms.pendingCount(), 0);
    histograms.stopConversion(file); // not pending: nothing changes
    EXPECT_TRUE(histograms.wasSeen(file));
    EXPECT_EQ(histograms.queued().size(), 1u);
}

} // namespace
