/*
 * Checks the text format of colour schemes and the palette manager built around it.
 * ColorSchemeFile turns lines of blank-separated fields into entries and writes them back, leaving
 * the earlier file in place when a write fails. cPaletteManager needs SetPaletteName first, which
 * selects the file and the current kind; reading then fills that kind's working palette and its
 * backup, Apply changes the working one, Save moves the backup along, and Cancel goes back to it.
 * Files live in a temporary folder per test.
 */
#include "SettingsManager/ColorSchemeFile.h"
#include "SettingsManager/PaletteManager.h"

#include "support/FileSizeLimit.h"
#include "support/SystemErrorText.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <cerrno>

namespace {

// Opened without text mode so that line ends reach the file exactly as given. The QFile closes on
// return, so the data is complete when the caller reads the path.
QString writeScheme(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text);
    return path;
}

colorEntries palette(std::initializer_list<const char*> names)
{
    colorEntries p;
    int i = 0;
    for (const char* n : names) {
        p.Add(colorEntry(n, rgb8(i, i, i), true));
        ++i;
    }
    return p;
}

QStringList namesOf(const colorEntries& p)
{
    QStringList names;
    for (const colorEntry& e : p.data())
        names << e.getName();
    return names;
}

// One input line and what parseLine should make of it. Colour, visibility and value are compared
// only when parsed is true; the conversion flag is compared in both cases.
struct LineCase {
    const char* name;
    const char* line;
    bool parsed;
    rgba8 color;
    bool visible;
    double value;
    // Concerns the value field only: a colour field that is no number becomes 0 without raising
    // it.
    bool conversionError;
};

class ColorSchemeLines : public ::testing::TestWithParam<LineCase> {};

} // namespace

TEST_P(ColorSchemeLines, ReadAsTheFormatSays)
{
    const LineCase& c = GetParam();
    colorEntry e;
    bool conversionError = false;
    ASSERT_EQ(ColorSchemeFile::parseLine(QString::fromLatin1(c.line), e, conversionError), c.parsed);
    EXPECT_EQ(conversionError, c.conversionError);
    if (!c.parsed)
        return;
    EXPECT_EQ(e.getColor(), c.color);
    EXPECT_EQ(e.getVisible(), c.visible);
    EXPECT_DOUBLE_EQ(e.getValue(), c.value);
}

// Fields are name, index, red, green, blue, flag and value; the last two may be missing. Colours
// keep their low eight bits: 300 gives 300 - 256 = 44 and -1 gives 255. A blank in a name shifts
// everything: in "low vegetation 3 0 160 0 V 0" the colour is read from 3, 0, 160, the flag from 0
// and the value from V, hence the error. A double blank counts as an empty field, which reads as
// 0. Values pass through single precision, so 0.1 is compared as 0.1f.
INSTANTIATE_TEST_SUITE_P(
    All, ColorSchemeLines,
    ::testing::Values(
        LineCase{"SevenFields", "ground 2 128 64 0 V 1.5", true, rgba8(128, 64, 0, 255), true, 1.5, false},
        LineCase{"FiveFields", "ground 2 128 64 0", true, rgba8(128, 64, 0), true, 0.0, false},
        LineCase{"HiddenLowerX", "water 9 0 0 255 x", true, rgba8(0, 0, 255), false, 0.0, false},
        LineCase{"ValueNotANumber", "a 1 1 2 3 V none", true, rgba8(1, 2, 3), true, 0.0, true},
        LineCase{"DecimalComma", "a 1 1 2 3 V 12,5", true, rgba8(1, 2, 3), true, 0.0, true},
        LineCase{"DecimalCommaLikeADigitGroup", "a 1 1 2 3 V 1,500", true, rgba8(1, 2, 3), true, 0.0, true},
        LineCase{"LowEightBits", "a 1 256 300 -1 V 0", true, rgba8(0, 44, 255), true, 0.0, false},
        LineCase{"DecimalWithLeadingZeros", "a 1 010 0255 007", true, rgba8(10, 255, 7), true, 0.0, false},
        LineCase{"NoHexNorWords", "a 1 0x10 12 zz", true, rgba8(0, 12, 0), true, 0.0, false},
        LineCase{"SingleFloatValue", "a 1 1 1 1 V 0.1", true, rgba8(1, 1, 1), true, double(0.1f), false},
        LineCase{"BlankInName", "low vegetation 3 0 160 0 V 0", true, rgba8(3, 0, 160), true, 0.0, true},
        LineCase{"DoubleBlankMakesAnEmptyField", "a 1  2 3 4", true, rgba8(0, 2, 3), true, 0.0, false},
        LineCase{"TooFewFields", "a 1 2 3", false, rgba8(), true, 0.0, false},
        LineCase{"EmptyLine", "", false, rgba8(), true, 0.0, false}),
    [](const auto& i) { return std::string(i.param.name); });

// The index in the second field does not sort the entries: 5, 3, 9 stay in file order. Carriage
// returns do not disturb the last field, and the empty line at the end adds no entry.
TEST(ColorSchemeFile, EntriesFollowFileOrderWhateverTheIndexAndLineEnds)
{
    QTemporaryDir dir;
    const QString path = writeScheme(dir, "a.cls", "five 5 1 1 1 V 0\r\nthree 3 2 2 2 X 0\r\nnine 9 3 3 3 V 2\n\n");
    const auto r = ColorSchemeFile::read(path);
    EXPECT_TRUE(r.opened);
    EXPECT_EQ(namesOf(r.entries), QStringList({"five", "three", "nine"}));
    EXPECT_FALSE(r.entries.data()[1].getVisible());
    EXPECT_EQ(r.entries.data()[2].getValue(), 2.0);

    const auto missing = ColorSchemeFile::read(dir.filePath("none.cls"));
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.entries.size(), 0);
}

TEST(PaletteManager, ReadingFillsTheWorkingPaletteAndBackupOfTheCurrentKindOnly)
{
    QTemporaryDir dir;
    const QString path = writeScheme(dir, "hills.cls", "low 0 0 0 255 V 0\nhigh 1 255 0 0 V 100\n");
    cPaletteManager m;
    m.SetElevationPaletteName(path);
    // Sets both the file to read and the kind that the following read and value calls act on.
    m.SetPaletteName(path, ptElevation);
    const colorEntries read = m.ReadColorPalette();

    EXPECT_EQ(namesOf(read), QStringList({"low", "high"}));
    EXPECT_EQ(namesOf(m.getPaletteColors(ptElevation)), QStringList({"low", "high"}));
    EXPECT_EQ(m.getPaletteColors(ptClassification).size(), 0);
    EXPECT_EQ(m.GetElevationPaletteName(), path);
    EXPECT_EQ(m.getCurrentPaletteType(), ptElevation);

    // Had the backup from the first read survived this failed one, the Cancel below would bring
    // back "low" and "high".
    m.SetPaletteName(dir.filePath("missing.cls"), ptElevation);
    EXPECT_EQ(m.ReadColorPalette().size(), 0);
    m.SetPaletteValues_Cancel(palette({"x"}));
    EXPECT_EQ(m.getPaletteColors(ptElevation).size(), 0) << "a missing file empties the backup too";
}

TEST(PaletteManager, CancelReturnsToTheLastReadOrSavedPalette)
{
    QTemporaryDir dir;
    const QString path = writeScheme(dir, "c.cls", "a 0 1 1 1 V 0\nb 1 2 2 2 V 0\n");
    cPaletteManager m;
    m.SetPaletteName(path, ptClassification);
    m.ReadColorPalette();

    m.SetPaletteValues_Apply(palette({"edited"}));
    EXPECT_EQ(namesOf(m.getPaletteColors(ptClassification)), QStringList{"edited"});
    // The argument of Cancel is not used; the palette comes from the backup made by the read.
    m.SetPaletteValues_Cancel(palette({"ignored"}));
    EXPECT_EQ(namesOf(m.getPaletteColors(ptClassification)), QStringList({"a", "b"}));

    m.SetPaletteValues_Save(palette({"saved"}));
    // Working palette and backup now differ, so Cancel must return "saved": neither the later edit
    // nor the palettes read from the file.
    m.SetPaletteValues_Apply(palette({"later"}));
    m.SetPaletteValues_Cancel(colorEntries());
    EXPECT_EQ(namesOf(m.getPaletteColors(ptClassification)), QStringList{"saved"});
}

// Nothing was read or saved, so there is no backup to return to. The empty argument must not
// replace the working palette either.
TEST(PaletteManager, CancelWithoutBackupKeepsTheWorkingPalette)
{
    cPaletteManager m;
    m.SetPaletteName("unused", ptElevation);
    m.SetPaletteValues(palette({"live"}));
    m.SetPaletteValues_Cancel(colorEntries());
    EXPECT_EQ(namesOf(m.getPaletteColors(ptElevation)), QStringList{"live"});
    EXPECT_EQ(m.getPaletteColors(ptClassification).size(), 0);
}

TEST(PaletteManager, AnUnknownKindGivesTheClassPalette)
{
    cPaletteManager m;
    m.SetPaletteName("unused", ptClassification);
    m.SetPaletteValues_Save(palette({"class0", "class1"}));
    // A value outside the enumeration falls back to the classification palette instead of failing.
    EXPECT_EQ(namesOf(m.getPaletteColors(static_cast<PaletteType>(7))),
              QStringList({"class0", "class1"}));
}

// Blanks separate fields, so a name has to lose its own or it would shift the columns on reading.
// The index written is the entry's position, alpha is left out, and values get six significant
// digits: 12.345678 becomes 12.3457.
TEST(ColorSchemeFile, WrittenPalettesReadBackWithBlanksInNamesAsUnderscores)
{
    QTemporaryDir dir;
    colorEntries p;
    p.Add(colorEntry("Low vegetation", rgba8(0, 160, 0, 255), true, 12.345678));
    p.Add(colorEntry("100%", rgba8(255, 1, 2, 255), false, -0.5));
    p.Add(colorEntry("plain", rgba8(3, 4, 5, 255), true));
    const QString path = dir.filePath("out.cls");
    QString error;
    ASSERT_TRUE(ColorSchemeFile::write(path, p, error)) << error.toStdString();

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("Low_vegetation 0 0 160 0 V 12.3457\n100% 1 255 1 2 X -0.5\nplain 2 3 4 5 V 0\n"));
    const auto back = ColorSchemeFile::read(path);
    ASSERT_EQ(back.entries.size(), 3);
    EXPECT_FALSE(back.conversionError);
    EXPECT_EQ(namesOf(back.entries), QStringList({"Low_vegetation", "100%", "plain"}));
    EXPECT_EQ(back.entries.data()[0].getColor(), rgba8(0, 160, 0, 255));
    EXPECT_FALSE(back.entries.data()[1].getVisible());
    // Compared as float because the reader keeps only single precision.
    EXPECT_FLOAT_EQ(float(back.entries.data()[0].getValue()), 12.3457f);
}

TEST(ColorSchemeFile, AFailedWriteNamesTheFileAndLeavesTheEarlierOne)
{
    QTemporaryDir dir;
    const QString path = writeScheme(dir, "kept.cls", "old 0 1 2 3 V 0\n");
    QString error;
    EXPECT_FALSE(ColorSchemeFile::write(dir.filePath("missing/folder/new.cls"), palette({"a"}), error));
    EXPECT_TRUE(error.contains(dir.filePath("missing/folder/new.cls"))) << error.toStdString();
    // In a folder without write permission no new file can be created. Permissions are restored
    // right after the attempt, since the later writes and the removal of the folder need them.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool refused = !ColorSchemeFile::write(path, palette({"new"}), error);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (refused) { // root may write anywhere
        EXPECT_EQ(namesOf(ColorSchemeFile::read(path).entries), QStringList{"old"});
    }

    // The disk fills up during the write, also by the last byte: the earlier scheme stays.
    const QString roomy = dir.filePath("roomy.cls");
    colorEntries entries;
    for (int i = 0; i < 40; ++i)
        entries.Add(colorEntry(QStringLiteral("klasa_%1").arg(i), rgb8(i, 128, 255 - i), true));
    ASSERT_TRUE(ColorSchemeFile::write(roomy, entries, error)) << error.toStdString();
    // The same entries are written to the other path below, so this is the exact length that a
    // complete write needs there.
    const qint64 complete = QFileInfo(roomy).size();
    const QStringList earlier = namesOf(ColorSchemeFile::read(path).entries); // "new" where root wrote it
    // Fails at the first byte, halfway, and with just the last byte missing; the last catches a
    // writer that does not check its final flush.
    for (const qint64 limit : {qint64(0), complete / 2, complete - 1}) {
        // Starts as true so that only a failure reported by write can satisfy the check below.
        bool written = true;
        {
            // The limit applies only within this block, so the checks after it run without it.
            const vxtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.active());
            written = ColorSchemeFile::write(path, entries, error);
        }
        EXPECT_FALSE(written) << limit;
        // Writing past a file size limit fails with EFBIG, and the message must carry that system
        // text after the path.
        EXPECT_EQ(error, path + ": write failed (" + vxtest::systemErrorText(EFBIG) + ")");
        EXPECT_EQ(namesOf(ColorSchemeFile::read(path).entries), earlier) << limit;
    }
}
