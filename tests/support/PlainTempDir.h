#pragma once
// A temporary folder with a short, plain path (ASCII letters, no space), for the few tests
// whose file names go where such a name is all that fits: a PROJ definition splits at spaces,
// so a pipe it names to prove that nothing opens it must have no space in its name; a desktop
// of an 8-bit encoding writes every name in that encoding, and a folder above them named in
// UTF-8 is none it gave. The run's own temporary folder where its path is plain, else /tmp.
// Every other test uses the run's folder, whatever its name:
//
//     const vxtest::PlainTempDir plain; // the pipe is named in a PROJ string
//     const QString fifo = plain.filePath("grids.fifo");
//
// The folder goes with the guard, whatever names it holds: it is removed by its bytes, which
// QTemporaryDir cannot do for a name that is no UTF-8 (it lists it as another name).
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>

#include <ftw.h>
#include <stdio.h>

namespace vxtest {

class PlainTempDir {
public:
    PlainTempDir() : m_dir(plainTemplate()) { m_dir.setAutoRemove(false); }
    ~PlainTempDir()
    {
        if (m_dir.isValid())
            ::nftw(QFile::encodeName(m_dir.path()).constData(),
                   [](const char* name, const struct stat*, int, struct FTW*) { ::remove(name); return 0; },
                   16, FTW_DEPTH | FTW_PHYS);
    }
    PlainTempDir(const PlainTempDir&) = delete;
    PlainTempDir& operator=(const PlainTempDir&) = delete;

    bool isValid() const { return m_dir.isValid(); }
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }

private:
    static QString plainTemplate()
    {
        const QString run = QDir::tempPath();
        const bool plain = std::all_of(run.begin(), run.end(), [](QChar c) {
            return c.unicode() < 128 && (c.isLetterOrNumber() || c == u'/' || c == u'_' || c == u'-' || c == u'.');
        });
        return (plain && run.size() <= 60 ? run : QStringLiteral("/tmp")) + QStringLiteral("/vx-plain-XXXXXX");
    }

    QTemporaryDir m_dir;
};

} // namespace vxtest
