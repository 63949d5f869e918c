// The map servers the user accepted: one text per scheme, host and port whatever the URL
// holds besides, read back from the user's settings file with only well-formed entries
// counting, and written into that file beside its other keys.
#include "Settings/HostApprovals.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct HostCase {
    const char* name;
    const char* url;
    const char* host;
};

const HostCase kHosts[] = {
    {"DefaultHttpPort", "http://Maps.Example.org/wms?map=a", "http://maps.example.org:80"},
    {"DefaultHttpsPort", "HTTPS://maps.example.org/wms", "https://maps.example.org:443"},
    {"OwnPort", "http://127.0.0.1:8080/cgi", "http://127.0.0.1:8080"},
    {"UserInfoLeftOut", "http://ann:secret@maps.example.org/", "http://maps.example.org:80"},
    {"Ipv6", "http://[::1]:81/wms", "http://[::1]:81"},
    {"NoHost", "file:///etc/passwd", ""},
    {"NotAUrl", "just words", ""},
};

class HostOf : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostOf, IsSchemeHostAndPort)
{
    EXPECT_EQ(HostApprovals::hostOf(QString::fromUtf8(GetParam().url)).toStdString(), GetParam().host);
}

INSTANTIATE_TEST_SUITE_P(All, HostOf, ::testing::ValuesIn(kHosts),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

TEST(HostApprovals, AcceptedHostsComeBackFromTheFileBesideItsOtherKeys)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("viewer.cfg");
    {
        QSettings qs(file, QSettings::IniFormat);
        qs.setValue("useLog", true);
        // Only entries in the form written count: a whole URL or a bare name approves nothing.
        qs.setValue(HostApprovals::kKey, QStringList{"http://old.example:80", "http://evil.example/wms", "evil2"});
    }
    HostApprovals approvals;
    approvals.useFile(file);
    EXPECT_TRUE(approvals.isAccepted("http://old.example/wms"));
    EXPECT_FALSE(approvals.isAccepted("http://old.example:8080/wms")) << "another port is another server";
    EXPECT_FALSE(approvals.isAccepted("http://evil.example/wms"));
    EXPECT_FALSE(approvals.isAccepted("http://evil2/wms"));
    EXPECT_FALSE(approvals.isAccepted("file:///etc/passwd"));

    QString error;
    ASSERT_TRUE(approvals.accept("https://new.example/wms?key=1", &error)) << error.toStdString();
    HostApprovals again;
    again.useFile(file);
    EXPECT_TRUE(again.isAccepted("https://new.example/other"));
    EXPECT_TRUE(again.isAccepted("http://old.example/"));
    EXPECT_TRUE(QSettings(file, QSettings::IniFormat).value("useLog").toBool()) << "the file's other keys stay";

    // Without a file the approvals last for the run only.
    HostApprovals session;
    session.useFile(QString());
    EXPECT_TRUE(session.accept("http://a.example/"));
    EXPECT_TRUE(session.isAccepted("http://a.example/wms"));
}
