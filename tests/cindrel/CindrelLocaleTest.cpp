// The converter on a Turkish or Azerbaijani desktop writes the bytes it writes under C: the
// C library's character rules (where tolower('I') is not 'i') never reach PROJ's matching of
// a survey's datum name, nor anything else the outputs hold. On a desktop of an 8-bit
// encoding it opens the names that desktop gives.
#include "CindrelFixtures.h"
#include "support/MadeLocale.h"
#include "support/PlainTempDir.h"
#include "support/ShellBytes.h"

#include "las/LasReader.h"
#include "las/LasVlr.h"

#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>

using namespace cindreltest;
using ::testing::HasSubstr;

namespace {

// NAD83(2011) / UTM zone 10N, its datum named in capitals and without its code, as some
// writers spell it: PROJ finds the datum by a match of names that ignores case, where each "I"
// of the name meets an "i" of the registry's.
const char kNad83Utm10[] =
    R"wkt(PROJCS["NAD83(2011) / UTM zone 10N",GEOGCS["NAD83(2011)",DATUM["NAD83_NATIONAL_SPATIAL_REFERENCE_SYSTEM_2011",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",-123],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]])wkt";

struct Desktop {
    const char* name;
    const char* locale;           // made where missing
    std::vector<const char*> env; // as the desktop sets it; an empty value unsets the variable
};

// The suite's own LC_NUMERIC (a decimal comma) stays where a desktop sets only LANG or LC_CTYPE.
const Desktop kDesktops[] = {
    {"TurkishLanguage", "tr_TR.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=tr_TR.UTF-8"}},
    {"TurkishEverything", "tr_TR.UTF-8", {"LC_ALL=tr_TR.UTF-8"}},
    {"TurkishCharactersOnly", "tr_TR.UTF-8", {"LC_ALL=", "LANG=C.UTF-8", "LC_CTYPE=tr_TR.UTF-8"}},
    {"AzerbaijaniLanguage", "az_AZ.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=az_AZ.UTF-8"}},
    {"AzerbaijaniEverything", "az_AZ.UTF-8", {"LC_ALL=az_AZ.UTF-8"}},
};

QStringList environmentOf(const std::vector<const char*>& env)
{
    QStringList list;
    for (const char* variable : env)
        list << QString::fromLatin1(variable);
    return list;
}

class CindrelOnADesktop : public ::testing::TestWithParam<Desktop> {};

} // namespace

TEST_P(CindrelOnADesktop, WritesTheBytesItWritesUnderC)
{
    const Desktop& desktop = GetParam();
    std::string why;
    if (!vxtest::madeLocale(desktop.locale, &why))
        GTEST_SKIP() << why;
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const std::string wkt(kNad83Utm10);
    std::vector<std::uint8_t> record(wkt.begin(), wkt.end());
    record.push_back(0);
    const QString in = dir.filePath(QStringLiteral("in.las"));
    writeLas(in, {lasPoint(566000.25, 5244000.5, 312.75, 17, 2), lasPoint(566100.5, 5244100.25, 1788.5, 90, 6)}, 3,
             0.01, {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(record))});

    for (const char* output : {"out.las", "out.laz", "out.txt"}) {
        SCOPED_TRACE(output);
        const QString inC = dir.filePath(QStringLiteral("c-") + QLatin1String(output));
        const QString onDesktop = dir.filePath(QStringLiteral("desktop-") + QLatin1String(output));
        ProgramRun run = runCindrel({"-i", in, "-o", inC}, QString(), {"LC_ALL=C"});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        run = runCindrel({"-i", in, "-o", onDesktop}, QString(), environmentOf(desktop.env));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QByteArray expected = readFile(inC);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_TRUE(readFile(onDesktop) == expected) << "the output differs from the one written under C";
        if (QByteArray(output) != "out.txt") {
            const std::string declared = LasReader(QFile::encodeName(onDesktop).toStdString()).crs().wkt;
            // The registry's datum, found by its name.
            EXPECT_THAT(declared, HasSubstr(R"(DATUM["NAD83_National_Spatial_Reference_System_2011")"));
            EXPECT_THAT(declared, HasSubstr(R"(AUTHORITY["EPSG","1116"])"));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, CindrelOnADesktop, ::testing::ValuesIn(kDesktops),
                         [](const auto& i) { return std::string(i.param.name); });

// A survey named in the desktop's own 8-bit encoding, as its programs name it, is converted:
// the name given is opened as the system gives it (it was "no such file, or no reader for its
// suffix"), an output beside it is written under its folder's name, and a name that is no
// file is said with its bytes as given, which the desktop's terminal shows as typed.
namespace {

struct EightBitName {
    const char* name;
    const char* locale;
    QByteArray folder; // as the system holds the names
    QByteArray file;
};

const EightBitName kEightBitNames[] = {
    {"GermanLatin1", "de_DE.ISO-8859-1", "\xd6l\xe7\xfcm", "ma\xdf.las"},
    {"JapaneseEucJp", "ja_JP.EUC-JP", "\xc2\xac\xce\xcc", "\xc5\xc0.las"},
};

// Cindrel run with these arguments as bytes, through the shell.
ProgramRun runWithBytes(const QList<QByteArray>& arguments, const char* locale)
{
    QStringList script{QStringLiteral("-c"),
                       QStringLiteral("p=$1; shift; n=$#; for a; do set -- \"$@\" \"$(printf '%b' \"$a\")\"; done; "
                                      "shift $n; exec \"$p\" \"$@\""),
                       QStringLiteral("sh"), QStringLiteral(CINDREL_PROGRAM)};
    for (const QByteArray& a : arguments)
        script << vxtest::shellEscaped(a);
    return runProgram(QStringLiteral("/bin/sh"), script, QString(), {QStringLiteral("LC_ALL=") + QLatin1String(locale)});
}

class CindrelEightBitNames : public ::testing::TestWithParam<EightBitName> {};

} // namespace

TEST_P(CindrelEightBitNames, AreOpenedAsTheSystemGivesThem)
{
    const EightBitName& n = GetParam();
    std::string why;
    if (!vxtest::madeLocale(n.locale, &why))
        GTEST_SKIP() << why;
    // Every name here is as that desktop writes it, its folders' too: the run's temporary
    // folder may hold letters written in UTF-8, which no desktop of this encoding gave.
    const vxtest::PlainTempDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    ASSERT_EQ(::mkdir((root + n.folder).constData(), 0700), 0);
    const QString plain = dir.filePath(QStringLiteral("plain.las"));
    writeLas(plain, {lasPoint(566000.25, 5244000.5, 312.75, 17, 2), lasPoint(566100.5, 5244100.25, 1788.5, 90, 6)});
    const QByteArray survey = root + n.folder + '/' + n.file;
    ASSERT_EQ(::rename(QFile::encodeName(plain).constData(), survey.constData()), 0);

    const QString text = dir.filePath(QStringLiteral("out.txt"));
    ProgramRun run = runWithBytes({"-i", survey, "-o", QFile::encodeName(text)}, n.locale);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(text).count('\n'), 2);

    const QByteArray beside = root + n.folder + "/out.las";
    run = runWithBytes({"-i", survey, "-o", beside}, n.locale);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    struct stat st;
    EXPECT_EQ(::stat(beside.constData(), &st), 0) << "the output is under the folder's own name";
    run = runWithBytes({"-i", survey, "-o", survey}, n.locale);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(survey + ": is also an input; nothing is converted")) << run.err.toStdString();
    // The input named again through a link to it, or through a link to its folder: the same
    // file by its bytes, never replaced.
    const QByteArray link = root + "link.las";
    const QByteArray folderLink = root + "folder-link";
    ASSERT_EQ(::symlink(survey.constData(), link.constData()), 0);
    ASSERT_EQ(::symlink((root + n.folder).constData(), folderLink.constData()), 0);
    const QByteArray before = readFile(QFile::decodeName(link));
    for (const QByteArray& output : {link, folderLink + '/' + n.file}) {
        run = runWithBytes({"-i", survey, "-o", output}, n.locale);
        EXPECT_NE(run.exitCode, 0) << output.constData();
        EXPECT_TRUE(run.err.contains(output + ": is also an input; nothing is converted")) << run.err.toStdString();
    }
    EXPECT_EQ(readFile(QFile::decodeName(link)), before);

    // A cache in that folder, written twice (the second replaces the first), holds the files
    // of one written under a plain name: its cubes too (a listing by Qt finds no name there).
    const auto filesOf = [](const QByteArray& folder, const QByteArray& stem) {
        QStringList names;
        if (DIR* d = ::opendir(folder.constData())) {
            while (const dirent* e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                if (name.startsWith(stem + '.') || name.startsWith(stem + '_'))
                    names << QString::fromLatin1(name.mid(stem.size()));
            }
            ::closedir(d);
        }
        names.sort();
        return names;
    };
    for (int i = 0; i < 2; ++i) {
        run = runWithBytes({"-i", survey, "-o", root + n.folder + "/cube.cache"}, n.locale);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    }
    run = runWithBytes({"-i", survey, "-o", root + "plaincube.cache"}, n.locale);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList cube = filesOf(root + n.folder, "cube");
    EXPECT_EQ(cube, filesOf(root.chopped(1), "plaincube"));
    EXPECT_TRUE(cube.filter(QStringLiteral(".cache")).size() >= 1) << cube.join(' ').toStdString();

    const QByteArray missing = root + n.folder + "/none-" + n.file;
    run = runWithBytes({"-i", missing, "-o", QFile::encodeName(text)}, n.locale);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(missing + ": no such file")) << run.err.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, CindrelEightBitNames, ::testing::ValuesIn(kEightBitNames),
                         [](const auto& i) { return std::string(i.param.name); });
