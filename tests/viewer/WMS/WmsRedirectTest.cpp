// The one rule of where a WMS redirect may go, as every request path asks it: the count, the
// scheme, and the server (scheme, host and port) against those accepted and the one typed.
#include "Settings/HostApprovals.h"
#include "WMS/WmsRedirect.h"

#include <gtest/gtest.h>

namespace {

struct RedirectCase {
    const char* target;
    int followed;
    const char* typed;
    const char* refusal; // empty: followed
};

TEST(WmsRedirect, OnlyToAnAcceptedOrTheTypedServerAndNotWithoutEnd)
{
    HostApprovals accepted; // for this test only: no settings file
    accepted.accept(QStringLiteral("https://maps.example/wms"));
    accepted.accept(QStringLiteral("http://127.0.0.1:8080/wms"));
    const RedirectCase cases[] = {
        {"https://maps.example/other?x=1", 0, "", ""},
        {"HTTPS://MAPS.EXAMPLE:443/wms", 4, "", ""}, // letter case and the scheme's own port
        {"https://maps.example/wms", 5, "", "more than 5 redirects"},
        {"http://maps.example/wms", 0, "", "redirect to http://maps.example:80 refused: not a map server you accepted"},
        {"https://maps.example:8443/wms", 0, "", "redirect to https://maps.example:8443 refused: not a map server you accepted"},
        {"http://127.0.0.1:8080/wms", 1, "", ""},
        {"http://127.0.0.1:8081/wms", 0, "", "redirect to http://127.0.0.1:8081 refused: not a map server you accepted"},
        // A user name that looks like an accepted server names no server.
        {"https://maps.example@evil.example/wms", 0, "", "redirect to https://evil.example:443 refused: not a map server you accepted"},
        {"file:///etc/passwd", 0, "", "redirect to file refused"},
        {"ftp://maps.example/wms", 0, "", "redirect to ftp refused"},
        {"data:text/xml,<a/>", 0, "", "redirect to data refused"},
        {"//maps.example/wms", 0, "", "redirect to ? refused"},
        // The server typed in the Open WMS dialog counts as accepted, and only it.
        {"http://typed.example:81/a", 0, "http://typed.example:81/wms?map=x", ""},
        {"http://typed.example:82/a", 0, "http://typed.example:81/wms", "redirect to http://typed.example:82 refused: not a map server you accepted"},
        {"http://typed.example:81/a", 5, "http://typed.example:81/wms", "more than 5 redirects"},
        {"http://other.example/a", 0, "http://typed.example/wms", "redirect to http://other.example:80 refused: not a map server you accepted"},
    };
    for (const RedirectCase& c : cases)
        EXPECT_EQ(WmsRedirect::refusal(QUrl(QString::fromUtf8(c.target)), c.followed, accepted, QString::fromUtf8(c.typed))
                      .toStdString(),
                  c.refusal)
            << c.target << " after " << c.followed << ", typed " << c.typed;
}

} // namespace
