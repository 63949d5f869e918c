#include "Server/VexalServerConnectionInfos.h"
#include "Settings/ServerSecretKey.h"

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

SDoubleBBox box(double x0, double x1, double y0, double y1, double z0, double z1)
{
    SDoubleBBox b;
    b.m_XMin = x0; b.m_XMax = x1; b.m_YMin = y0; b.m_YMax = y1; b.m_ZMin = z0; b.m_ZMax = z1;
    return b;
}

void expectBox(const SDoubleBBox& b, const SDoubleBBox& e)
{
    EXPECT_DOUBLE_EQ(b.m_XMin, e.m_XMin);
    EXPECT_DOUBLE_EQ(b.m_XMax, e.m_XMax);
    EXPECT_DOUBLE_EQ(b.m_YMin, e.m_YMin);
    EXPECT_DOUBLE_EQ(b.m_YMax, e.m_YMax);
    EXPECT_DOUBLE_EQ(b.m_ZMin, e.m_ZMin);
    EXPECT_DOUBLE_EQ(b.m_ZMax, e.m_ZMax);
}

VexalServerConnectionInfo* record(const QString& name)
{
    auto* r = new VexalServerConnectionInfo;
    r->SetConnectionName(name);
    return r;
}

} // namespace

TEST(VexalServerConnectionInfo, ParameterStringRoundTripsEveryFieldAndTheExactBox)
{
    VexalServerConnectionInfo a;
    a.SetConnectionParams("id1", "host", "8080", "user", "secret", "prj", "10.5#1000#20.25#2000#-3#5", 7);
    expectBox(a.m_bBox, box(10.5, 1000, 20.25, 2000, -3, 5));

    VexalServerConnectionInfo b("id1", "name", a.GetConnectionParams());
    EXPECT_EQ(b.m_TarselHost, "host");
    EXPECT_EQ(b.m_TarselPort, "8080");
    EXPECT_EQ(b.m_TarselUser, "user");
    EXPECT_EQ(b.m_TarselPasswd, "secret");
    EXPECT_EQ(b.m_CurrentProject, "prj");
    EXPECT_EQ(b.m_ovNr, "7");
    expectBox(b.m_bBox, a.m_bBox);

    // Survey coordinates keep every digit (six digits would move a box by metres).
    a.SetConnectionParams("id1", "h", "p", "u", "pw", "prj", "12345.678#6659000.25#2#3#4#5", 0);
    VexalServerConnectionInfo c("id1", "name", a.GetConnectionParams());
    EXPECT_EQ(c.m_bBox.m_XMin, 12345.678);
    EXPECT_EQ(c.m_bBox.m_XMax, 6659000.25);
}

TEST(VexalServerConnectionInfo, SeparatorsInsideFieldsDoNotShiftTheFieldsBehind)
{
    VexalServerConnectionInfo a;
    a.SetConnectionParams("id", "h;x", "1", "u\\", "p;w\\;d", "prj", "1#2#3#4#5#6", 3);
    VexalServerConnectionInfo b("id", "name", a.GetConnectionParams());
    EXPECT_EQ(b.m_TarselHost, "h;x");
    EXPECT_EQ(b.m_TarselUser, "u\\");
    EXPECT_EQ(b.m_TarselPasswd, "p;w\\;d");
    EXPECT_EQ(b.m_CurrentProject, "prj");
    EXPECT_EQ(b.m_ovNr, "3");
    expectBox(b.m_bBox, box(1, 2, 3, 4, 5, 6));
}

TEST(VexalServerConnectionInfo, ShortParameterStringsAndBadBoxesLeaveMembersAlone)
{
    VexalServerConnectionInfo r("id", "name", "host;port;user");
    EXPECT_TRUE(r.m_TarselHost.isEmpty());
    SDoubleBBox empty;
    SDoubleBBox_init(empty);
    expectBox(r.m_bBox, empty);

    VexalServerConnectionInfo s("id", "name", "host;port;user;pw");
    EXPECT_EQ(s.m_TarselHost, "host");
    EXPECT_EQ(s.m_ovNr, "0");
    expectBox(s.m_bBox, empty); // no box field
}

TEST(VexalServerConnectionInfo, UnnamedRecordKeepsTheNameUnnamed)
{
    VexalServerConnectionInfo r;
    EXPECT_EQ(r.Entry(), "Unnamed");
    EXPECT_EQ(r.m_name, "Unnamed");
}

TEST(VexalServerConnectionInfo, WriteThenReadGivesTheRecordWithoutItsPassword)
{
    QTemporaryDir dir;
    QSettings qs(dir.filePath("p.ini"), QSettings::IniFormat);
    VexalServerConnectionInfo a("id", "conn", "h;1;u;pw;prj;2;1#2#3#4#5#6");
    a.AddBBox(box(0, 1, 0, 1, 0, 1));
    a.setVisible(true);
    a.Write(qs);
    EXPECT_FALSE(qs.contains("Pass"));

    VexalServerConnectionInfo b;
    b.Read(qs);
    EXPECT_EQ(b.m_name, "conn");
    EXPECT_EQ(b.m_ConnectionId, "id");
    EXPECT_EQ(b.m_CurrentProject, "prj");
    EXPECT_TRUE(b.m_TarselPasswd.isEmpty());
    EXPECT_FALSE(b.getVisible());
    expectBox(b.m_bBox, a.m_bBox);
    ASSERT_EQ(b.m_LoadBoxes.size(), 1);
    QVector<SDoubleBBox> boxes;
    VexalServerConnectionInfo().GetBBoxVector(boxes);
    EXPECT_EQ(boxes.size(), 1); // the project box alone
}

TEST(VexalServerConnectionInfos, NamesAreUniqueAndRemovalTakesEveryRecordOfTheName)
{
    VexalServerConnectionInfos list;
    QSignalSpy counts(&list, &VexalServerConnectionInfos::countChanged);
    QSignalSpy visibility(&list, &VexalServerConnectionInfos::visibleChanged);
    ASSERT_TRUE(list.Add(record("a")));
    EXPECT_FALSE(list.Add(record("a")));
    ASSERT_TRUE(list.Add(record("b")));
    list.at(1)->SetConnectionName("a"); // renamed into a duplicate
    list.setVisible("a");
    list.setVisible("a");               // already visible: no signal
    EXPECT_EQ(visibility.size(), 1);
    EXPECT_TRUE(list.isVisible(1));     // the last of the name
    EXPECT_FALSE(list.isVisible(0));
    EXPECT_FALSE(list.isVisible(5));

    counts.clear();
    visibility.clear();
    QSignalSpy logins(&list, &VexalServerConnectionInfos::loginRemoved);
    const QString key = list.at(0)->secretKey();
    list.Remove("a");
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(counts.size(), 2);
    EXPECT_EQ(visibility.size(), 2);
    ASSERT_EQ(logins.size(), 1);   // once the last record of a login is gone, its password may go
    EXPECT_EQ(logins.first().first().toString(), key);
    EXPECT_TRUE(list.GetNameAt(0).isEmpty());
}

TEST(VexalServerConnectionInfos, GetDataAtCopiesAllButVisibility)
{
    VexalServerConnectionInfos list;
    auto* r = new VexalServerConnectionInfo("id", "conn", "h;1;u;pw;prj;2;1#2#3#4#5#6");
    list.Add(r);
    list.setVisible("conn");
    VexalServerConnectionInfo copy;
    EXPECT_FALSE(list.GetDataAt(1, &copy));
    EXPECT_FALSE(list.GetDataAt(0, nullptr));
    ASSERT_TRUE(list.GetDataAt(0, &copy));
    EXPECT_EQ(copy.m_name, "conn");
    EXPECT_EQ(copy.m_TarselPasswd, "pw");
    EXPECT_FALSE(copy.getVisible());
}

TEST(VexalServerConnectionInfos, ALoginsPasswordStaysWhileAnotherRecordUsesIt)
{
    VexalServerConnectionInfos list;
    QSignalSpy logins(&list, &VexalServerConnectionInfos::loginRemoved);
    list.Add(new VexalServerConnectionInfo("1", "a", "srv;4000;ewa;pw;P1;0;1#2#3#4#5#6"));
    list.Add(new VexalServerConnectionInfo("2", "b", "SRV;4000;ewa;pw;P2;0;1#2#3#4#5#6"));
    list.Add(new VexalServerConnectionInfo("3", "c", "srv;4001;ewa;pw;P2;0;1#2#3#4#5#6"));
    list.Remove("a");
    EXPECT_EQ(logins.size(), 0);   // b logs in to the same server as the same user
    list.Remove("b");
    ASSERT_EQ(logins.size(), 1);
    EXPECT_EQ(logins.first().first().toString(), serverSecretKey("srv", "4000", "ewa"));
}
