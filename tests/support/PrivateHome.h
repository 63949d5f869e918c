#pragma once
// A home folder of the test process's own, set before the application object exists and
// removed at exit. With Qt's test locations on, the user's settings land under it, so the
// many test processes the test command runs at once never read or clear each other's.
#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

namespace vxtest {

class PrivateHome {
public:
    PrivateHome()
    {
        char dir[] = "/tmp/vx-test-home-XXXXXX";
        if (mkdtemp(dir)) {
            m_dir = QString::fromLocal8Bit(dir);
            qputenv("HOME", dir);
        }
        QStandardPaths::setTestModeEnabled(true);
    }
    ~PrivateHome()
    {
        if (!m_dir.isEmpty())
            QDir(m_dir).removeRecursively();
    }
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    QString m_dir;
};

} // namespace vxtest
