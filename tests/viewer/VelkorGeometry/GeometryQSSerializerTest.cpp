/*
 * Puts vectors, planes, boxes and matrices through GeometryQSSerializer into an INI file in a
 * temporary directory and checks the keys, the stored text and the values read back. The tests
 * share the fixture's one settings object: they write through m_qs, look at keys or text there,
 * then call reopened(), which saves and swaps in a new object for the read. Reads give an
 * optional, which elements() and boxValues() flatten into arrays for comparison. An absent key
 * reads as zeros, while a text that is no number gives none and leaves a note for
 * SettingsIO::takeRefusedNumbers().
 */
#include "VelkorGeometry/GeometryQSSerializer.h"

#include "Common/SettingsTable.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

namespace {

using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

// Each test writes into an INI file of its own, the format of configuration and project files.
class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without a directory to
        // write to.
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("project.qvp"));
        m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }

    // The settings as a fresh reader sees them after a save.
    QSettings& reopened()
    {
        // The new object is built before the assignment destroys the old one, so saving cannot be
        // left to the destructor. References taken from m_qs earlier dangle after this call, and
        // an open group is not carried over.
        m_qs->sync();
        m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        return *m_qs;
    }

    QString fileText()
    {
        // Pending changes may still be in memory, and the file is read past QSettings here, so
        // they are written out first.
        m_qs->sync();
        QFile f(m_path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    QStringList sortedKeys()
    {
        // allKeys() lists keys relative to the open group, so a test closes its group first to see
        // the full names.
        QStringList keys = m_qs->allKeys();
        keys.sort();
        return keys;
    }

    // Declared before m_qs and so destroyed after it: the settings object can still save into the
    // directory when it goes.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QSettings> m_qs;
};

std::array<double, 16> elements(const std::optional<CMatrix3d>& read)
{
    // An empty optional is recorded as a failure, then a default matrix stands in so that the
    // comparison goes on without an exception.
    EXPECT_TRUE(read.has_value());
    const CMatrix3d m = read.value_or(CMatrix3d());
    std::array<double, 16> a;
    std::copy(std::begin(m.m_Matrix), std::end(m.m_Matrix), a.begin());
    return a;
}

// Lists the three minimums, then the three maximums, the order in which the tests fill
// SDoubleBBox.
std::array<double, 6> boxValues(const std::optional<SDoubleBBox>& read)
{
    EXPECT_TRUE(read.has_value());
    const SDoubleBBox b = read.value_or(SDoubleBBox());
    return {b.m_XMin, b.m_YMin, b.m_ZMin, b.m_XMax, b.m_YMax, b.m_ZMax};
}

TEST_F(SettingsFile, VectorUsesThreeSuffixedKeysAndRoundTrips)
{
    m_qs->beginGroup(QStringLiteral("Camera"));
    GeometryQSSerializer::writeVector3d(CVector3d(1.5, -2, 1e10), QStringLiteral("eye"), *m_qs);
    m_qs->endGroup();
    EXPECT_EQ(sortedKeys(), QStringList({"Camera/eye_x", "Camera/eye_y", "Camera/eye_z"}));

    QSettings& qs = reopened();
    qs.beginGroup(QStringLiteral("Camera"));
    EXPECT_EQ(GeometryQSSerializer::readVector3d(QStringLiteral("eye"), qs), CVector3d(1.5, -2, 1e10));
    // The optional compares equal to a vector only if it holds one, so this also shows that absent
    // keys are not refused.
    EXPECT_EQ(GeometryQSSerializer::readVector3d(QStringLiteral("missing"), qs), CVector3d(0, 0, 0));
}

TEST_F(SettingsFile, VectorKeepsFullDoublePrecision)
{
    // Six significant digits would turn the first coordinate into 651235.
    const CVector3d survey(651234.56789012345, 5412345.123456789, -0.1);
    GeometryQSSerializer::writeVector3d(survey, QStringLiteral("p"), *m_qs);
    EXPECT_EQ(GeometryQSSerializer::readVector3d(QStringLiteral("p"), reopened()), survey);
}

TEST_F(SettingsFile, PlaneKeysAndUnnormalisedReadBack)
{
    // The normal has length 2, so a normalising step on either way would show as (0, 0, 1).
    GeometryQSSerializer::writeCPlane(CPlane(CVector3d(0, 0, 2), -4.5), QStringLiteral("clip"), *m_qs);
    EXPECT_EQ(sortedKeys(), QStringList({"clip_normal_x", "clip_normal_y", "clip_normal_z", "clip_shift"}));

    QSettings& qs = reopened();
    const CPlane read = GeometryQSSerializer::readCPlane(QStringLiteral("clip"), qs).value();
    EXPECT_EQ(read.GetNormal(), CVector3d(0, 0, 2)); // not normalised
    EXPECT_EQ(read.GetShift(), -4.5);

    // value() throws on an empty optional, so a plane without any keys has to read as zeros and
    // not as none.
    const CPlane missing = GeometryQSSerializer::readCPlane(QStringLiteral("none"), qs).value();
    EXPECT_EQ(missing.GetNormal(), CVector3d(0, 0, 0));
    EXPECT_EQ(missing.GetShift(), 0);
}

TEST_F(SettingsFile, BoxKeysAreTheNameFollowedByAxisAndBound)
{
    // Six different numbers, so that two swapped bounds cannot go unnoticed.
    const SDoubleBBox b{1, 2, 3, 4, 5, 6};
    GeometryQSSerializer::writeBBox(b, QStringLiteral("box"), *m_qs);
    EXPECT_EQ(sortedKeys(), QStringList({"boxXMax", "boxXMin", "boxYMax", "boxYMin", "boxZMax", "boxZMin"}));
    EXPECT_EQ(m_qs->value(QStringLiteral("boxXMax")).toDouble(), 4);
    EXPECT_EQ(m_qs->value(QStringLiteral("boxZMin")).toDouble(), 3);

    QSettings& qs = reopened();
    const auto r = GeometryQSSerializer::readBBox(QStringLiteral("box"), qs);
    EXPECT_EQ(boxValues(r), (std::array<double, 6>{1, 2, 3, 4, 5, 6}));

    const auto none = GeometryQSSerializer::readBBox(QStringLiteral("other"), qs);
    EXPECT_EQ(boxValues(none), (std::array<double, 6>{}));
}

TEST_F(SettingsFile, IdentityMatrixText)
{
    GeometryQSSerializer::writeMatrix3d(CMatrix3d(), QStringLiteral("view"), *m_qs);
    EXPECT_EQ(m_qs->value(QStringLiteral("view")).toString(),
              QStringLiteral("[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]"));
    // Stored as one text value, not split into a list.
    EXPECT_THAT(fileText().toStdString(), HasSubstr("view=\"[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]\""));
    EXPECT_THAT(elements(GeometryQSSerializer::readMatrix3d(QStringLiteral("view"), reopened())),
                ElementsAreArray(elements(CMatrix3d())));
}

TEST_F(SettingsFile, MatrixKeepsEveryDigitOfADouble)
{
    CMatrix3d m;
    m.m_Matrix[0] = 0.5;
    m.m_Matrix[1] = 1234.5678;
    m.m_Matrix[2] = -0.000123456;
    m.m_Matrix[4] = 0.1; // not exact in binary: written with all 17 digits
    // The translation lands in elements 12 to 14, the 13th to 15th numbers of the text below.
    m.SetTranslation(CVector3d(123456.78, 0.001, 2));
    GeometryQSSerializer::writeMatrix3d(m, QStringLiteral("cam"), *m_qs);
    EXPECT_EQ(m_qs->value(QStringLiteral("cam")).toString(),
              QStringLiteral("[0.5,1234.5678,-0.00012345600000000001,0,0.10000000000000001,1,0,0,0,0,1,0,"
                             "123456.78,0.001,2,1]"));

    const auto r = GeometryQSSerializer::readMatrix3d(QStringLiteral("cam"), reopened());
    EXPECT_THAT(elements(r), ElementsAreArray(elements(m)));
}

TEST_F(SettingsFile, MatrixOfASurveyViewRoundTripsExactly)
{
    // A camera over projected coordinates: 4 digits would move it by metres.
    CMatrix3d m(CQuaternion(0.7, CVector3d(0.6, 0, 0.8)));
    // With four digits the second coordinate would be stored as 5.412e+06, about 345 units off.
    m.SetTranslation(CVector3d(12345.6, 5412345.123456789, -0.1));
    GeometryQSSerializer::writeMatrix3d(m, QStringLiteral("cam"), *m_qs);
    EXPECT_THAT(elements(GeometryQSSerializer::readMatrix3d(QStringLiteral("cam"), reopened())),
                ElementsAreArray(elements(m)));
}

TEST_F(SettingsFile, FourDigitMatrixOfOlderFilesReads)
{
    // Set as raw text because writeMatrix3d() writes more digits. The exponent form 1.235e+05 has
    // to read as 123500.
    m_qs->setValue(QStringLiteral("cam"),
                   QStringLiteral("[0.5,1235,-0.0001235,0,0,1,0,0,0,0,1,0,1.235e+05,0.001,2,1]"));
    const CMatrix3d r = GeometryQSSerializer::readMatrix3d(QStringLiteral("cam"), reopened()).value();
    EXPECT_EQ(r.GetTranslation(), CVector3d(123500, 0.001, 2));
    EXPECT_EQ(r.m_Matrix[1], 1235);
    EXPECT_EQ(r.m_Matrix[2], -0.0001235);
}

struct MatrixText {
    const char* name;
    const char* text; // null: the key is absent
    // Elements left out of the braces are 0, so {1, 2, 3} also expects thirteen zeros, the
    // diagonal included, and not the identity's ones.
    std::array<double, 16> expected;
};

class MatrixReading : public SettingsFile, public ::testing::WithParamInterface<MatrixText> {};

TEST_P(MatrixReading, FillsAllSixteenElements)
{
    // Skipping the write for a null text leaves the key out of the file altogether.
    if (GetParam().text)
        m_qs->setValue(QStringLiteral("m"), QString::fromUtf8(GetParam().text));
    EXPECT_THAT(elements(GeometryQSSerializer::readMatrix3d(QStringLiteral("m"), reopened())),
                ElementsAreArray(GetParam().expected));
}

const MatrixText kMatrixTexts[] = {
    {"MissingKeyIsAllZero", nullptr, {}},
    {"EmptyTextIsAllZero", "", {}},
    {"ThreeNumbers", "[1,2,3]", {1, 2, 3}},
    {"BlanksAroundNumbers", "[ 1, 2 ,3]", {1, 2, 3}},
    {"ExtraNumbersIgnored", "[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18]",
     {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
};
// The row's name becomes the end of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(All, MatrixReading, ::testing::ValuesIn(kMatrixTexts),
                         [](const auto& i) { return std::string(i.param.name); });

// A text that is there and holds no number makes no value of 0s: the read is none and the key
// with its text is noted on the settings for the file's reader to say, once.
TEST_F(SettingsFile, ValuesThatAreNoNumbersAreNoneAndNoted)
{
    // The first letter of the key picks the reader below: m for matrix, p for vector, b for box,
    // the rest for plane.
    const struct {
        const char* key;
        const char* text;
    } garbled[] = {
        {"m", "[1,x,3]"}, {"m", "[1,,3]"}, {"m", "11,2]"}, {"m", "[1,2,nan]"},
        {"p_y", "north"}, {"p_z", "12,5"}, {"p_x", "1e999"}, {"p_x", "0x10"}, {"p_x", "inf"},
        {"boxZMin", ""}, {"clip_shift", "1.5.2"}, {"clip_normal_x", "--1"},
    };
    for (const auto& g : garbled) {
        SCOPED_TRACE(std::string(g.key) + " = " + g.text);
        // Removes the bad text of the previous row, which would otherwise be refused again.
        m_qs->clear();
        // Valid neighbours show that one bad part refuses the whole value: p_y = north gives none
        // although p_x holds 1.5. A row for p_x itself overwrites this one.
        m_qs->setValue(QStringLiteral("p_x"), 1.5);
        m_qs->setValue(QStringLiteral("boxXMax"), 2);
        m_qs->setValue(QStringLiteral("clip_normal_z"), 1);
        m_qs->setValue(QString::fromUtf8(g.key), QString::fromUtf8(g.text));
        QSettings& qs = reopened();
        const QString key = QString::fromUtf8(g.key);
        const bool none = key.startsWith('m')  ? !GeometryQSSerializer::readMatrix3d(key, qs)
                        : key.startsWith('p')  ? !GeometryQSSerializer::readVector3d("p", qs)
                        : key.startsWith('b')  ? !GeometryQSSerializer::readBBox("box", qs)
                                               : !GeometryQSSerializer::readCPlane("clip", qs);
        EXPECT_TRUE(none);
        // The note names the key of the bad part, such as p_y, not the name p given to the reader.
        EXPECT_EQ(SettingsIO::takeRefusedNumbers(qs), QStringList{key + " = \u201c" + QString::fromUtf8(g.text) + "\u201d"});
        // Taking the notes also clears them, so the next row starts with none.
        EXPECT_TRUE(SettingsIO::takeRefusedNumbers(qs).isEmpty());
    }
    // Read in the C form whatever the desktop's (the suite runs under a decimal comma).
    m_qs->clear();
    // A leading blank, a plus sign and an exponent are accepted, unlike the hexadecimal and comma
    // forms above.
    m_qs->setValue(QStringLiteral("p_x"), QStringLiteral(" 12.5"));
    m_qs->setValue(QStringLiteral("p_y"), QStringLiteral("+3"));
    m_qs->setValue(QStringLiteral("p_z"), QStringLiteral("-1e-3"));
    QSettings& qs = reopened();
    EXPECT_EQ(GeometryQSSerializer::readVector3d("p", qs), CVector3d(12.5, 3, -0.001));
    EXPECT_TRUE(SettingsIO::takeRefusedNumbers(qs).isEmpty());
}

TEST_F(SettingsFile, HandWrittenUnquotedMatrixIsReadToo)
{
    // Without quotes an INI reader splits the value at its commas into a list.
    QFile f(m_path);
    // Nothing was set through m_qs, so the sync in reopened() has no change to write over this
    // text.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // QSettings reads keys of the General section without a group prefix, so the key is plain m.
    f.write("[General]\nm=[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16]\n");
    f.close();
    // The brackets stay on the outer list entries, [1 and 16], and must not spoil those numbers.
    EXPECT_THAT(elements(GeometryQSSerializer::readMatrix3d(QStringLiteral("m"), reopened())),
                ElementsAreArray(std::array<double, 16>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

} // namespace
