// File names as the system holds them: any bytes come back as they were, a name of the
// desktop's 8-bit encoding is shown, written for the terminal and opened in that encoding,
// and a name that lost its characters before it reached the program says so, naming the
// encoding. The desktops are made where the machine lacks them (a process sees a locale made
// before it started: the run that makes one skips its case).
#include "Common/LocalPath.h"
#include "Common/RegularFile.h"

#include "support/MadeLocale.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Name {
    const char* name;
    const char* locale;
    QByteArray bytes;   // as the system holds the name
    const char* shown;  // UTF-8
};

const Name kNames[] = {
    {"GermanLatin1", "de_DE.ISO-8859-1", "\xd6l\xe7\xfcm/ma\xdf.las", "\u00d6l\u00e7\u00fcm/ma\u00df.las"},
    {"JapaneseEucJp", "ja_JP.EUC-JP", "\xc2\xac\xce\xcc/\xc5\xc0.las", "\u6e2c\u91cf/\u70b9.las"},
    {"Utf8Desktop", "C.UTF-8", "\xc3\x96lc\xcc\xa7/ma\xc3\x9f.las", "\u00d6lc\u0327/ma\u00df.las"},
    // Bytes of the desktop's encoding that also read as UTF-8 ("\u0478"): the desktop's.
    {"RussianCp1251", "ru_RU.CP1251", "\xd1\xb8/\xd1\xb8.las", "\u0421\u0451/\u0421\u0451.las"},
};

class LocalPathOnADesktop : public ::testing::TestWithParam<Name> {};

} // namespace

TEST_P(LocalPathOnADesktop, KeepsShowsAndOpensTheNameAsTheSystemGivesIt)
{
    const Name& n = GetParam();
    std::string why;
    if (!vxtest::madeLocale(n.locale, &why))
        GTEST_SKIP() << why;
    const vxtest::DesktopLocale desktop(n.locale);
    const QString charmap = QString::fromLatin1(n.locale).section('.', 1);
    if (LocalPath::desktopEncoding() != charmap)
        GTEST_SKIP() << n.locale << " was made by this run: the programs of the next see it";
    const QString name = LocalPath::fromBytes(n.bytes);
    EXPECT_EQ(LocalPath::toBytes(name), n.bytes);
    EXPECT_FALSE(LocalPath::isLost(name));
    EXPECT_EQ(LocalPath::shown(name).toStdString(), n.shown);
    // In a message only the kept bytes are the desktop's: its own words stay as written.
    const QString words = QString::fromUtf8("Gel\u00e4nde \u2014 ") + name;
    EXPECT_EQ(LocalPath::shownText(words),
              QString::fromUtf8("Gel\u00e4nde \u2014 ") + (LocalPath::qtCanName(name) ? name : LocalPath::shown(name)));
    EXPECT_EQ(LocalPath::forTerminal(QStringLiteral("ERROR: ") + name + QStringLiteral(": no such file")),
              "ERROR: " + n.bytes + ": no such file");

    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    const QByteArray bytes = folder + n.bytes;
    ASSERT_EQ(::mkdir((folder + n.bytes.left(n.bytes.indexOf('/'))).constData(), 0700), 0);
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "points", 6), 6);
    ::close(fd);
    const QString path = LocalPath::fromBytes(bytes);
    EXPECT_TRUE(LocalPath::exists(path));
    char* resolved = ::realpath(bytes.constData(), nullptr);
    ASSERT_TRUE(resolved);
    EXPECT_EQ(LocalPath::canonical(path), LocalPath::fromBytes(QByteArray(resolved)));
    std::free(resolved);
    RegularFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.problemText().toStdString();
    EXPECT_EQ(file.readAll(), "points");
    // Qt's own copy of such a name has lost it.
    const QString lost = QString::fromLocal8Bit(n.bytes);
    if (lost != name) {
        EXPECT_TRUE(LocalPath::isLost(lost));
        EXPECT_FALSE(LocalPath::exists(lost));
        EXPECT_TRUE(LocalPath::lostText(lost).contains(QStringLiteral("the name is written in %1, the desktop's encoding")
                                                           .arg(charmap)))
            << LocalPath::lostText(lost).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Desktops, LocalPathOnADesktop, ::testing::ValuesIn(kNames),
                         [](const auto& i) { return std::string(i.param.name); });

// Whatever the bytes, they come back as they were; a well-formed UTF-8 name is its text.
TEST(LocalPath, AnyBytesComeBackAsTheyWere)
{
    const QByteArray cases[] = {
        "plain.las",
        "\xc3\xa9t\xc3\xa9.las",          // UTF-8
        "\xf0\x9f\x93\x8d.las",           // beyond the 16-bit characters
        "\xc0\xaf.las",                   // an overlong "/": no UTF-8
        "\xed\xa0\x80.las",               // an encoded surrogate: no UTF-8
        "\xe6\xb8\xac",                   // a sequence cut at its end
        "\xff\xfe\x80",                   // bytes no UTF-8 has
        QByteArray("a\0b", 3),
    };
    for (const QByteArray& bytes : cases)
        EXPECT_EQ(LocalPath::toBytes(LocalPath::fromBytes(bytes)), bytes) << bytes.toHex().toStdString();
    EXPECT_EQ(LocalPath::fromBytes("\xc3\xa9t\xc3\xa9"), QString::fromUtf8("\xc3\xa9t\xc3\xa9"));
    EXPECT_EQ(LocalPath::fromBytes("\xf0\x9f\x93\x8d"), QString::fromUtf8("\xf0\x9f\x93\x8d"));
    EXPECT_EQ(LocalPath::absolute(QStringLiteral("/a/b/../c")), QStringLiteral("/a/c"));
    EXPECT_EQ(LocalPath::toBytes(LocalPath::absolute(LocalPath::fromBytes("/x/\xd6/../\xdf"))), "/x/\xdf");
}

// A name is stored in our text files in a form that reads back to its bytes: as itself unless
// it holds bytes no UTF-8 text carries (Qt's settings writer put U+FFFD for each, the XML
// writer "?") or looks like the stored form itself.
TEST(LocalPath, StoredTextReadsBackToTheSameBytes)
{
    const struct {
        QByteArray bytes;
        const char* stored; // empty: the name itself
    } cases[] = {
        {"/data/plain survey.las", ""},
        {"/data/\xc3\x96lc\xcc\xa7.las", ""},
        {"./config/100%.las", ""},
        {"/data/\xd6l\xe7\xfcm/ma\xdf.las", "bytes:/data/%D6l%E7%FCm/ma%DF.las"},
        {"/data/\xd6 100%\t.las", "bytes:/data/%D6 100%25%09.las"},
        {"bytes:/x/%41.las", "bytes:bytes:/x/%2541.las"},
        {"bytes:", "bytes:bytes:"},
        {"file:///data/map.xml", ""},
        {"\xe9t\xe9/c\xe8.cache", "bytes:%E9t%E9/c%E8.cache"},
    };
    for (const auto& c : cases) {
        const QString name = LocalPath::fromBytes(c.bytes);
        const QString stored = LocalPath::storedText(name);
        EXPECT_EQ(stored, *c.stored ? QString::fromLatin1(c.stored) : name) << c.bytes.toHex().toStdString();
        EXPECT_FALSE(stored.toUtf8().contains("\xef\xbf\xbd")) << "UTF-8 text carries it whole";
        EXPECT_EQ(LocalPath::toBytes(LocalPath::fromStoredText(stored)), c.bytes) << stored.toStdString();
        EXPECT_EQ(LocalPath::qtCanName(name), name.toUtf8() == c.bytes) << stored.toStdString();
    }
    // A stored text of lower-case or broken escapes reads as written.
    EXPECT_EQ(LocalPath::toBytes(LocalPath::fromStoredText("bytes:/a/%d6%4")), "/a/\xd6%4");
}

// A relative name, and the working folder it is taken against, keep their bytes when made
// absolute and when their folder is taken: QFileInfo's absolutePath() gave U+FFFD for each
// byte no UTF-8 holds, so a cache named relatively in a folder "\xe9t\xe9" looked elsewhere.
TEST(LocalPath, RelativeNamesInAnEightBitFolderKeepTheirBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = LocalPath::toBytes(dir.path());
    const QByteArray working = root + "/\xe9t\xe9";
    ASSERT_EQ(::mkdir(working.constData(), 0700), 0);
    char* const was = ::getcwd(nullptr, 0);
    ASSERT_NE(was, nullptr);
    // Back where the test began, and the folder gone (QTemporaryDir's removal, by Qt's UTF-8
    // names, cannot reach it).
    const auto back = qScopeGuard([&] {
        EXPECT_EQ(::chdir(was), 0);
        std::free(was);
        ::rmdir(working.constData());
    });
    ASSERT_EQ(::chdir(working.constData()), 0);
    const struct {
        QByteArray name;
        QByteArray absolute;
        QByteArray folder;
    } cases[] = {
        {"c\xe8.cache", working + "/c\xe8.cache", working},
        {"\xd6l/../\xdf/x", working + "/\xdf/x", working + "/\xdf"},
        {"..", root, root.left(root.lastIndexOf('/'))},
        {"/\xe9", "/\xe9", "/"},
    };
    for (const auto& c : cases) {
        const QString name = LocalPath::fromBytes(c.name);
        EXPECT_EQ(LocalPath::toBytes(LocalPath::absolute(name)), c.absolute) << c.name.toHex().toStdString();
        EXPECT_EQ(LocalPath::toBytes(LocalPath::folderOf(name)), c.folder) << c.name.toHex().toStdString();
    }
}
