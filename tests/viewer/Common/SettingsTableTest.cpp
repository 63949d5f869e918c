#include "Common/SettingsTable.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

enum Shade { shLight = 0, shDark = 1 };

struct Span {
    int low = 0;
    int high = 0;
    bool operator==(const Span&) const = default;
};

struct Sample {
    int count = 0;
    double ratio = 0.0;
    bool flag = false;
    QString name;
    Shade shade = shLight;
    QString folder;
    int untouched = 7;
    Span span;
    QStringList tags;
    int code = 0;
    bool codeUsed = false;
};

// A span under two keys, key + "Low" and key + "High"; either one present counts.
struct SpanKeys {
    static void write(QSettings& qs, const QString& key, const Span& s)
    {
        qs.setValue(key + "Low", s.low);
        qs.setValue(key + "High", s.high);
    }
    static Span read(QSettings& qs, const QString& key, const Span& absent)
    {
        if (!qs.contains(key + "Low") && !qs.contains(key + "High"))
            return absent;
        return {qs.value(key + "Low").toInt(), qs.value(key + "High").toInt()};
    }
};

const SettingsTable<Sample>& sampleTable()
{
    static const SettingsTable<Sample> table("Sample", {
        SettingsField("count", &Sample::count, 10).whenAbsent(0).atLeast(10),
        SettingsField("ratio", &Sample::ratio, 2.0).atLeast(0.0).atMost(100.0),
        SettingsField("flag", &Sample::flag, true),
        SettingsField("name", &Sample::name, "fresh").whenAbsent(QString()),
        SettingsField("shade", &Sample::shade, shDark)
            .validIf([](const Shade& s) { return s == shLight || s == shDark; }),
        SettingsField("folder", &Sample::folder)
            .defaultFrom([](const Sample& s) { return s.name + "/folder"; })
            .keptWhenAbsent(),
        SettingsField("untouched", &Sample::untouched),
        SettingsField("span", &Sample::span).storedBy<SpanKeys>(),
        SettingsField("tags", &Sample::tags)
            .spelledAs([](const QStringList& t) { return QVariant(t.join(';')); },
                       [](const QVariant& v) { return v.toString().split(';'); }),
        // Written as 0 while unused; reading it decides whether it is used.
        SettingsField<Sample, int>(
            "code", [](const Sample& s) { return s.codeUsed ? s.code : 0; },
            [](Sample& s, const int& v) {
                s.code = v;
                s.codeUsed = v > 0;
            },
            0),
    });
    return table;
}

Sample defaults()
{
    Sample s;
    sampleTable().setDefaults(s);
    return s;
}

class SettingsTableTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString path() const { return tmp.filePath("sample.ini"); }
    // The sample as a fresh file holding `keys` (under the table's group) reads it.
    Sample readFrom(const QList<QPair<QString, QVariant>>& keys, Sample s = defaults())
    {
        {
            QSettings qs(path(), QSettings::IniFormat);
            qs.clear();
            for (const auto& [k, v] : keys)
                qs.setValue("Sample/" + k, v);
        }
        QSettings qs(path(), QSettings::IniFormat);
        sampleTable().read(s, qs);
        return s;
    }
};

} // namespace

TEST_F(SettingsTableTest, DefaultsComeFromTheTableAndLeaveTheRestAlone)
{
    Sample s;
    s.untouched = 3;
    sampleTable().setDefaults(s);
    EXPECT_EQ(s.count, 10);
    EXPECT_EQ(s.ratio, 2.0);
    EXPECT_TRUE(s.flag);
    EXPECT_EQ(s.name, "fresh");
    EXPECT_EQ(s.shade, shDark);
    EXPECT_EQ(s.folder, "fresh/folder"); // computed from the row above
    EXPECT_EQ(s.untouched, 3);           // no default in the table
    EXPECT_EQ(s.code, 0);
    EXPECT_FALSE(s.codeUsed);
    EXPECT_TRUE(sampleTable().keysOffDefault(s).isEmpty());

    s.ratio = 5;
    s.folder = "elsewhere";
    EXPECT_EQ(sampleTable().keysOffDefault(s), QStringList({"ratio", "folder"}));
}

TEST_F(SettingsTableTest, EveryValueRoundTripsUnderItsKey)
{
    Sample s = defaults();
    s.count = 25;
    s.ratio = 3.5;
    s.flag = false;
    s.name = QString::fromUtf8("Łódź, pole");
    s.shade = shLight;
    s.folder = "/data/x";
    s.untouched = 9;
    s.span = {-4, 12};
    s.tags = {"a", "b c"};
    s.code = 2180;
    s.codeUsed = true;
    {
        QSettings qs(path(), QSettings::IniFormat);
        sampleTable().write(s, qs);
    }
    QSettings qs(path(), QSettings::IniFormat);
    EXPECT_EQ(qs.allKeys(),
              QStringList({"Sample/code", "Sample/count", "Sample/flag", "Sample/folder",
                           "Sample/name", "Sample/ratio", "Sample/shade", "Sample/spanHigh",
                           "Sample/spanLow", "Sample/tags", "Sample/untouched"}));
    EXPECT_EQ(qs.value("Sample/shade").toInt(), 0);
    EXPECT_EQ(qs.value("Sample/tags").toString(), "a;b c");

    Sample back;
    sampleTable().read(back, qs);
    EXPECT_EQ(back.count, 25);
    EXPECT_EQ(back.ratio, 3.5);
    EXPECT_FALSE(back.flag);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.shade, shLight);
    EXPECT_EQ(back.folder, "/data/x");
    EXPECT_EQ(back.untouched, 9);
    EXPECT_EQ(back.span, Span({-4, 12}));
    EXPECT_EQ(back.tags, s.tags);
    EXPECT_EQ(back.code, 2180);
    EXPECT_TRUE(back.codeUsed);
}

TEST_F(SettingsTableTest, DerivedSettingIsWrittenFromTheOwner)
{
    Sample s = defaults();
    s.code = 2180; // not in use: written as 0
    {
        QSettings qs(path(), QSettings::IniFormat);
        sampleTable().write(s, qs);
    }
    EXPECT_EQ(QSettings(path(), QSettings::IniFormat).value("Sample/code").toInt(), 0);
}

TEST_F(SettingsTableTest, TableWithoutGroupWorksInTheCurrentArrayElement)
{
    static const SettingsTable<Span> spanTable = {
        SettingsField("low", &Span::low, 1),
        SettingsField("high", &Span::high, 2).whenAbsent(-1),
    };
    {
        QSettings qs(path(), QSettings::IniFormat);
        qs.beginWriteArray("Spans");
        for (int i = 0; i < 2; ++i) {
            qs.setArrayIndex(i);
            spanTable.write(Span{i, 10 * i}, qs);
        }
        qs.endArray();
    }
    QSettings qs(path(), QSettings::IniFormat);
    EXPECT_EQ(qs.value("Spans/2/high").toInt(), 10);
    qs.remove("Spans/1/high");
    ASSERT_EQ(qs.beginReadArray("Spans"), 2);
    QList<Span> read;
    for (int i = 0; i < 2; ++i) {
        qs.setArrayIndex(i);
        Span s;
        spanTable.read(s, qs);
        read << s;
    }
    qs.endArray();
    EXPECT_EQ(read, QList<Span>({{0, -1}, {1, 10}}));
}

namespace {

// One key in the file (or none), the rest absent: what a load makes of it.
struct LoadCase {
    const char* name;
    const char* key;         // nullptr: the file is empty
    QVariant stored;
    std::function<QVariant(const Sample&)> field;
    QVariant expected;
};

void PrintTo(const LoadCase& c, std::ostream* os)
{
    *os << c.name;
}

} // namespace

// Loaded values show as text when a case fails.
static void PrintTo(const QVariant& v, std::ostream* os)
{
    *os << v.toString().toStdString();
}

class SettingsTableLoads : public SettingsTableTest,
                           public ::testing::WithParamInterface<LoadCase> {};

TEST_P(SettingsTableLoads, AsTheRowSays)
{
    const LoadCase& c = GetParam();
    Sample before = defaults();
    before.folder = "/kept";
    before.name = "changed";
    const Sample s = c.key ? readFrom({{c.key, c.stored}}, before) : readFrom({}, before);
    EXPECT_EQ(c.field(s), c.expected);
}

INSTANTIATE_TEST_SUITE_P(All, SettingsTableLoads, ::testing::Values(
    LoadCase{"AbsentTakesTheDefault", nullptr, {}, [](auto& s) { return s.ratio; }, 2.0},
    LoadCase{"AbsentTakesTheAbsentValue", nullptr, {}, [](auto& s) { return s.name; }, QString()},
    LoadCase{"AbsentValuePassesTheLimits", nullptr, {}, [](auto& s) { return s.count; }, 10},
    LoadCase{"AbsentKeepsTheMember", nullptr, {}, [](auto& s) { return s.folder; }, "/kept"},
    LoadCase{"AbsentWithoutDefaultIsZero", nullptr, {}, [](auto& s) { return s.untouched; }, 0},
    LoadCase{"AbsentSpan", nullptr, {}, [](auto& s) { return s.span.high; }, 0},
    LoadCase{"AbsentDerived", nullptr, {}, [](auto& s) { return s.codeUsed; }, false},
    LoadCase{"BelowTheLeast", "count", 3, [](auto& s) { return s.count; }, 10},
    LoadCase{"WithinTheLimits", "count", 11, [](auto& s) { return s.count; }, 11},
    LoadCase{"Negative", "ratio", -1.5, [](auto& s) { return s.ratio; }, 0.0},
    LoadCase{"AboveTheMost", "ratio", 250, [](auto& s) { return s.ratio; }, 100.0},
    // A text that is no number takes the absent value (then the limits), never 0.
    LoadCase{"NotANumberTakesTheAbsentValue", "ratio", "nan", [](auto& s) { return s.ratio; }, 2.0},
    LoadCase{"DecimalCommaIsNoNumber", "ratio", "12,5", [](auto& s) { return s.ratio; }, 2.0},
    LoadCase{"PointIsTheDecimalPoint", "ratio", "12.5", [](auto& s) { return s.ratio; }, 12.5},
    LoadCase{"WrongKindTakesTheAbsentValueThenTheLimit", "count", "many", [](auto& s) { return s.count; }, 10},
    LoadCase{"FractionIsNoWholeNumber", "count", "11.5", [](auto& s) { return s.count; }, 10},
    LoadCase{"WrongKindTakesTheAbsentValue", "untouched", "seven", [](auto& s) { return s.untouched; }, 0},
    LoadCase{"PresentButEmpty", "name", "", [](auto& s) { return s.name; }, QString()},
    LoadCase{"TextIsTakenAsStored", "name", QString::fromUtf8("Żółw"), [](auto& s) { return s.name; }, QString::fromUtf8("Żółw")},
    LoadCase{"FalseText", "flag", "false", [](auto& s) { return s.flag; }, false},
    LoadCase{"EnumValue", "shade", 0, [](auto& s) { return int(s.shade); }, 0},
    LoadCase{"EnumOutOfRangeIsRejected", "shade", 5, [](auto& s) { return int(s.shade); }, 1},
    LoadCase{"KeptMemberReplacedWhenPresent", "folder", "/new", [](auto& s) { return s.folder; }, "/new"},
    LoadCase{"HalfASpan", "spanHigh", 4, [](auto& s) { return s.span.low * 100 + s.span.high; }, 4},
    LoadCase{"OwnTextForm", "tags", "x;y", [](auto& s) { return s.tags; }, QStringList({"x", "y"})},
    LoadCase{"DerivedSetsBothMembers", "code", 2180, [](auto& s) { return s.codeUsed ? s.code : -1; }, 2180}),
    [](const auto& i) { return std::string(i.param.name); });
