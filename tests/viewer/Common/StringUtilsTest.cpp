/*
 * Checks number formatting, file-name editing and directory operations of StringUtils by comparing
 * results with exact expected values. The number and extension checks are tables of cases fed to
 * one parameterised body, while the file checks build small trees in a QTemporaryDir, which is
 * deleted when the test ends. Progress reports go through a notifier slot that is shared by the
 * whole process, so a test that expects reports puts a StatusRecorder on its stack before the
 * call. The slot is empty again once that recorder is destroyed, and the last test depends on
 * this.
 */
#include "Common/StringUtils.h"

#include "support/RecordingNotifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

// Creates missing parent folders first, so a test can name a nested file directly, and truncates a
// file that already exists. A failed ASSERT here leaves only this helper; the calling test is
// marked failed but carries on.
void writeFile(const QString& path, const QByteArray& bytes = "data")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// The "<missing>" marker keeps a file that cannot be opened distinct from an empty one, so
// comparing with the expected content fails in a readable way.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Installs a recorder of what the file operations show on the status line.
class StatusRecorder {
public:
    StatusRecorder() { StringUtils::setNotifier(&notifier); }
    // Runs before the notifier member is destroyed, so the slot never holds a pointer to a dead
    // recorder.
    ~StatusRecorder() { StringUtils::setNotifier(nullptr); }
    QStringList texts() const { return notifier.statusTexts(); }
    QList<MessageLevel> levels() const
    {
        QList<MessageLevel> all;
        for (const RecordingNotifier::Status& s : notifier.statuses)
            all << s.level;
        return all;
    }
    RecordingNotifier notifier;
};

} // namespace

// The name becomes part of the test's name, so it must be unique within the table and hold only
// letters, digits or underscores.
struct IntCase { const char* name; qint64 number; const char* text; };
class IntToMilionsCases : public ::testing::TestWithParam<IntCase> {};
TEST_P(IntToMilionsCases, GroupsDigitsByThree)
{
    EXPECT_EQ(StringUtils::IntToMilions(GetParam().number), QString::fromLatin1(GetParam().text));
}
// Negative input gives "0", including the lowest qint64, whose negation would overflow. Zeros
// inside a group must be kept: 1002003004 gives "1 002 003 004", not "1 2 3 4". Only the three
// lowest groups are split off and the rest stays together, which is why 1000000000000 gives "1000
// 000 000 000".
INSTANTIATE_TEST_SUITE_P(All, IntToMilionsCases,
    ::testing::Values(IntCase{"zero", 0, "0"}, IntCase{"negative", -5, "0"},
                      IntCase{"lowest", std::numeric_limits<qint64>::min(), "0"},
                      IntCase{"units", 999, "999"}, IntCase{"thousand", 1000, "1 000"},
                      IntCase{"millions", 1234567, "1 234 567"}, IntCase{"oneMillion", 1000000, "1 000 000"},
                      IntCase{"billions", 1002003004, "1 002 003 004"},
                      IntCase{"oneBillion", 1000000000, "1 000 000 000"},
                      IntCase{"tensOfBillions", 12345678901, "12 345 678 901"},
                      IntCase{"thousandBillions", 1000000000000, "1000 000 000 000"}),
    [](const auto& i) { return std::string(i.param.name); });

struct DoubleCase { const char* name; double number; int prec; const char* text; };
class DoubleToMilionsCases : public ::testing::TestWithParam<DoubleCase> {};
TEST_P(DoubleToMilionsCases, GroupsIntegerDigitsByThree)
{
    EXPECT_EQ(StringUtils::DoubleToMilions(GetParam().number, GetParam().prec),
              QString::fromLatin1(GetParam().text));
}
INSTANTIATE_TEST_SUITE_P(All, DoubleToMilionsCases,
    ::testing::Values(DoubleCase{"sevenDigits", 1234567.891, 2, "1 234 567.89"},
                      DoubleCase{"threeDecimals", 1234567.321, 3, "1 234 567.321"},
                      DoubleCase{"sixDigits", 123456, 2, "123 456.00"},
                      DoubleCase{"nineDigits", 123456789, 1, "123 456 789.0"},
                      DoubleCase{"negativeThousands", -1234.5, 1, "-1 234.5"},
                      DoubleCase{"negativeThreeDigits", -123.45, 2, "-123.45"},
                      DoubleCase{"threeDigits", 123.45, 2, "123.45"},
                      DoubleCase{"noDecimals", 12.3456, 0, "12"},
                      DoubleCase{"noPointLarge", 1234567.0, 0, "1 234 567"},
                      DoubleCase{"defaultTwo", 12.5, 2, "12.50"},
                      DoubleCase{"zero", 0.0, 2, "0.00"},
                      DoubleCase{"roundsUpIntoNewGroup", 999999.999, 2, "1 000 000.00"}),
    [](const auto& i) { return std::string(i.param.name); });

// Rounding goes to the nearest value for negative numbers too: -7.777 with one decimal gives -7.8,
// not -7.7.
TEST(StringUtilsNumbers, DoubleToMilionsDefaultsToTwoDecimalsAndRoundDoubleParsesBack)
{
    EXPECT_EQ(StringUtils::DoubleToMilions(1234.5), "1 234.50");
    EXPECT_DOUBLE_EQ(StringUtils::RoundDouble(1.23456, 2), 1.23);
    EXPECT_DOUBLE_EQ(StringUtils::RoundDouble(-7.777, 1), -7.8);
    EXPECT_DOUBLE_EQ(StringUtils::RoundDouble(123.6, 0), 124.0);
}

// The fields in, arg and out are the path, the new extension and the expected path.
struct NameCase { const char* name; const char* in; const char* arg; const char* out; };
class ChangeExtensionCases : public ::testing::TestWithParam<NameCase> {};
TEST_P(ChangeExtensionCases, ReplacesTextAfterLastDot)
{
    EXPECT_EQ(StringUtils::ChangeExtension(GetParam().in, GetParam().arg), QString(GetParam().out));
}
// The dot already in the name stays and only the text after it is replaced, so passing ".txt" for
// "a/b.las" gives two dots. With no dot in the file name the argument is appended as it is, and
// the caller must supply the dot. A dot in a folder name does not count: "a.d/b" with "x" gives
// "a.d/bx".
INSTANTIATE_TEST_SUITE_P(All, ChangeExtensionCases,
    ::testing::Values(NameCase{"plain", "a/b.las", "txt", "a/b.txt"},
                      NameCase{"noSuffix", "a/b", ".txt", "a/b.txt"},
                      NameCase{"dotKept", "a/b.las", ".txt", "a/b..txt"},
                      NameCase{"lastDotOnly", "a/b.tar.gz", "zip", "a/b.tar.zip"},
                      NameCase{"dotInDirectory", "a.d/b", "x", "a.d/bx"}),
    [](const auto& i) { return std::string(i.param.name); });

// The suffix is dropped only in lower case and only at the very end of the path; a folder called
// "d.sgc" is left alone.
TEST(StringUtilsNames, SweepSignatureExtensionIsCaseSensitive)
{
    EXPECT_EQ(StringUtils::SweepSignatureExtension("d/f.las.sgc"), "d/f.las");
    EXPECT_EQ(StringUtils::SweepSignatureExtension("d/f.SGC"), "d/f.SGC");
    EXPECT_EQ(StringUtils::SweepSignatureExtension("d/f.las"), "d/f.las");
    EXPECT_EQ(StringUtils::SweepSignatureExtension("d.sgc/f"), "d.sgc/f");
}

// The second argument may be a folder, with or without a trailing slash, or a file whose folder is
// then used. Telling these apart needs the disk, so target.txt is really created, whereas "/d" is
// handled as a folder by its text.
TEST(StringUtilsNames, ChangeDirInFilePathUsesFolderOfAnExistingFile)
{
    QTemporaryDir tmp;
    const QString existing = tmp.filePath("target.txt");
    writeFile(existing);
    EXPECT_EQ(StringUtils::ChangeDirInFilePath("/x/y/f.las", "/d"), "/d/f.las");
    EXPECT_EQ(StringUtils::ChangeDirInFilePath("/x/f.las", "/d/"), "/d/f.las");
    EXPECT_EQ(StringUtils::ChangeDirInFilePath("/x/f.las", existing), tmp.path() + "/f.las");
}

TEST(StringUtilsNames, FitExtensionFindsTheFirstExistingCandidate)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("img.png"));
    writeFile(tmp.filePath("both.jpg"));
    writeFile(tmp.filePath("both.png"));
    // The order matters: both.jpg and both.png exist, and "jpg" wins because it is listed first.
    const QStringList exts{"jpg", "png"};
    EXPECT_EQ(StringUtils::FitExtension(tmp.path() + "//img", exts), tmp.path() + "/img.png");
    EXPECT_EQ(StringUtils::FitExtension(tmp.path() + "/both", exts), tmp.path() + "/both.jpg");
    // Surrounding white space is trimmed, and a path that already names an existing file comes
    // back without a second extension.
    EXPECT_EQ(StringUtils::FitExtension("  " + tmp.path() + "/img.png \n", exts), tmp.path() + "/img.png");
    // A wrong extension is not swapped for a listed one, although img.png exists.
    EXPECT_EQ(StringUtils::FitExtension(tmp.path() + "/img.gif", exts), "");
    EXPECT_EQ(StringUtils::FitExtension(tmp.path() + "/none", exts), "");
    EXPECT_EQ(StringUtils::FitExtension(tmp.path() + "/img", {}), "");
}

namespace {

// a.txt, b.las, .hidden.txt, README, sub/c.txt, sub/deeper/d.txt, sub/deeper/e.bin
void makeTree(const QString& root)
{
    for (const char* name : {"a.txt", "b.las", ".hidden.txt", "README", "sub/c.txt",
                             "sub/deeper/d.txt", "sub/deeper/e.bin"})
        writeFile(root + "/" + name);
}

} // namespace

TEST(StringUtilsFiles, CountFilesCountsMatchingFilesOfTheWholeTree)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("tree");
    makeTree(root);
    // Hidden files count as well: a.txt, .hidden.txt, sub/c.txt and sub/deeper/d.txt.
    EXPECT_EQ(StringUtils::CountFiles(root, {"*.txt"}), 4);
    // The third argument adds the subfolders, whatever the filter says: four files plus sub and
    // sub/deeper.
    EXPECT_EQ(StringUtils::CountFiles(root, {"*.txt"}, true), 6);
    EXPECT_EQ(StringUtils::CountFiles(root, {"*"}), 7);
    EXPECT_EQ(StringUtils::CountFiles(root, {"*.*"}), 6);       // README has no dot
    EXPECT_EQ(StringUtils::CountFiles(root + "/a.txt", {"*"}), 0);
    EXPECT_EQ(StringUtils::CountFiles(tmp.filePath("missing"), {"*"}), 0);
}

TEST(StringUtilsFiles, CountFilesDoesNotDescendIntoLinkedDirectories)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("outside/x.txt"));
    writeFile(tmp.filePath("outside/y.txt"));
    writeFile(tmp.filePath("tree/a.txt"));
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), tmp.filePath("tree/link")));
    // This link points back to its own parent, so a walk that followed links would keep
    // re-entering the tree.
    ASSERT_TRUE(QFile::link(tmp.filePath("tree"), tmp.filePath("tree/loop")));
    EXPECT_EQ(StringUtils::CountFiles(tmp.filePath("tree"), {"*.txt"}), 1);
    // The two links are counted as folders but not entered: a.txt, link and loop make 3, and x.txt
    // and y.txt stay out.
    EXPECT_EQ(StringUtils::CountFiles(tmp.filePath("tree"), {"*.txt"}, true), 3);
}

TEST(StringUtilsFiles, RemoveDirRemovesTheWholeTreeAndReportsIt)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("tree");
    makeTree(root);
    StatusRecorder status;
    // The "*" filter is needed for README, which has no dot. Each folder is reported before the
    // folders inside it, so the expected order is fixed.
    EXPECT_TRUE(StringUtils::RemoveDir(root, true, {"*"}));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_THAT(status.texts(), ElementsAre("Removing " + root, "Removing " + root + "/sub",
                                          "Removing " + root + "/sub/deeper"));
    EXPECT_THAT(status.levels(), Each(mlInfo));
}

TEST(StringUtilsFiles, RemoveDirOfMissingDirectoryIsTrueAndSilent)
{
    QTemporaryDir tmp;
    StatusRecorder status;
    EXPECT_TRUE(StringUtils::RemoveDir(tmp.filePath("missing"), true));
    EXPECT_THAT(status.texts(), IsEmpty());
}

// README does not match the default filter, so the root cannot be emptied and the result is false.
// The removal is not undone on failure: the matching files and the emptied subfolder are already
// gone.
TEST(StringUtilsFiles, RemoveDirWithDefaultFilterKeepsFilesWithoutDotAndFails)
{
    QTemporaryDir tmp;
    const QString root = tmp.filePath("tree");
    makeTree(root);
    StatusRecorder status;
    EXPECT_FALSE(StringUtils::RemoveDir(root, false));
    EXPECT_THAT(status.texts(), IsEmpty());
    EXPECT_TRUE(QFileInfo::exists(root + "/README"));
    EXPECT_FALSE(QFileInfo::exists(root + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/.hidden.txt"));
    EXPECT_FALSE(QFileInfo::exists(root + "/sub"));     // its files all had a dot
}

TEST(StringUtilsFiles, RemoveDirRemovesLinksButNeverWhatTheyPointTo)
{
    QTemporaryDir tmp;
    const QString outside = tmp.filePath("outside");
    writeFile(outside + "/precious.las", "keep me");
    writeFile(tmp.filePath("loose.las"), "keep me too");
    const QString root = tmp.filePath("tree");
    writeFile(root + "/a.txt");
    // The link's name has no dot, yet the root must still go under the default filter, so links to
    // folders are removed regardless of the filter.
    ASSERT_TRUE(QFile::link(outside, root + "/dirlink"));
    ASSERT_TRUE(QFile::link(tmp.filePath("loose.las"), root + "/filelink.las"));
    // The target never exists. QFileInfo::exists() is false for such a link, so a removal relying
    // on it would skip the entry and leave the folder non-empty.
    ASSERT_TRUE(QFile::link(tmp.filePath("gone.las"), root + "/broken.las"));

    EXPECT_TRUE(StringUtils::RemoveDir(root, false));
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_EQ(readAll(outside + "/precious.las"), "keep me");
    EXPECT_EQ(readAll(tmp.filePath("loose.las")), "keep me too");
}

TEST(StringUtilsFiles, RemoveDirOfALinkRemovesOnlyTheLink)
{
    QTemporaryDir tmp;
    const QString target = tmp.filePath("target");
    writeFile(target + "/precious.las", "keep me");
    ASSERT_TRUE(QFile::link(target, tmp.filePath("link")));
    EXPECT_TRUE(StringUtils::RemoveDir(tmp.filePath("link"), false));
    // isSymLink() looks at the entry itself, while exists() follows it and would also be false for
    // a link left dangling.
    EXPECT_FALSE(QFileInfo(tmp.filePath("link")).isSymLink());
    EXPECT_EQ(readAll(target + "/precious.las"), "keep me");
}

// Extensions are given without a dot and match in any case, so "las" takes a.LAS. Hidden files and
// subfolders are skipped.
TEST(StringUtilsFiles, CopyFilesCopiesMatchingPlainFilesWithoutOverwriting)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    for (const char* name : {"a.LAS", "c.las", "b.txt", ".hidden.las", "sub/d.las"})
        writeFile(src + "/" + name, QByteArray("new ") + name);
    const QString dest = tmp.filePath("out/nested");
    writeFile(dest + "/c.las", "old");

    StatusRecorder status;
    // Only a.LAS is counted, because c.las already exists at the destination. Both are still
    // reported, so a "Copying" message does not prove that a file was written.
    EXPECT_EQ(StringUtils::CopyFiles(src, dest, {"las"}), 1);
    EXPECT_EQ(readAll(dest + "/a.LAS"), "new a.LAS");
    EXPECT_EQ(readAll(dest + "/c.las"), "old");
    EXPECT_FALSE(QFileInfo::exists(dest + "/b.txt"));
    EXPECT_FALSE(QFileInfo::exists(dest + "/.hidden.las"));
    EXPECT_THAT(status.texts(), UnorderedElementsAre("Copying " + src + "/a.LAS to " + dest + "/a.LAS",
                                                   "Copying " + src + "/c.las to " + dest + "/c.las"));
}

// An empty extension list means no filtering, so README is copied too, and missing destination
// folders are created along the way.
TEST(StringUtilsFiles, CopyFilesWithoutExtensionsCopiesEveryPlainFileIntoNewFolder)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath("src");
    for (const char* name : {"a.las", "b.txt", "README"})
        writeFile(src + "/" + name);
    // The texts are not checked here, but copying reports each file and throws when no notifier is
    // installed.
    StatusRecorder status;
    EXPECT_EQ(StringUtils::CopyFiles(src, tmp.filePath("new/deep"), {}), 3);
    EXPECT_EQ(StringUtils::CountFiles(tmp.filePath("new/deep"), {"*"}), 3);
}

// No recorder is created, so the first report throws a std::logic_error whose message names the
// setter to call.
TEST(StringUtilsFiles, AReportWithoutANotifierIsAnErrorThatNamesTheSlot)
{
    QTemporaryDir tmp;
    writeFile(tmp.filePath("src/a.las"));
    EXPECT_THAT([&] { StringUtils::CopyFiles(tmp.filePath("src"), tmp.filePath("out"), {}); },
                ::testing::ThrowsMessage<std::logic_error>(::testing::HasSubstr("StringUtils::setNotifier")));
    EXPECT_TRUE(StringUtils::RemoveDir(tmp.filePath("src"), false)) << "a silent removal needs none";
}
