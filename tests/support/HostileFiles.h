#pragma once
// Things that stand where a program expects one of its files: a named pipe, a sparse file of
// 2 GB (ftruncate: nothing is written), and a link to a device node the test makes itself
// in its own folder (mknod of the null device: never a node of the system's /dev, and
// harmless should a faulty reader open it). What each was made as is checked afterwards:
// a pipe still a pipe, the node still a device behind its link, the big file untouched or
// moved aside whole; with the watchdog (PipeWatchdog.h) that lets a reader stuck in the open
// of a pipe go on, so that a test that fails ends instead of hanging. A test runs one case per
// kind, and a case whose kind this system does not let the test make is skipped through
// GoogleTest, so the run says so.
#include "support/PipeWatchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace vxtest {

enum class Hostile { Pipe, HugeSparse, DeviceLink };

inline constexpr qint64 kHugeSparseBytes = qint64(2) << 30;

inline const char* hostileName(Hostile kind)
{
    switch (kind) {
    case Hostile::Pipe: return "pipe";
    case Hostile::HugeSparse: return "2 GB sparse file";
    case Hostile::DeviceLink: return "link to a device";
    }
    return "?";
}

// The name of a kind's case in a suite over the kinds: "Pipe", "HugeSparse", "DeviceLink".
inline std::string hostileCaseName(const ::testing::TestParamInfo<Hostile>& info)
{
    switch (info.param) {
    case Hostile::Pipe: return "Pipe";
    case Hostile::HugeSparse: return "HugeSparse";
    case Hostile::DeviceLink: return "DeviceLink";
    }
    return "Unknown";
}

inline QString nodeFor(const QString& path)
{
    return path + ".node";
}

// Puts `kind` at `path` (its folder made first). The device node lies beside it as
// "<path>.node". False with `why` when this system does not let the test make it (mknod
// needs a privilege): the caller skips that case.
inline bool makeHostile(Hostile kind, const QString& path, QString* why = nullptr)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    const QByteArray name = QFile::encodeName(path);
    switch (kind) {
    case Hostile::Pipe:
        if (::mkfifo(name.constData(), 0600) == 0)
            return true;
        break;
    case Hostile::HugeSparse: {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly) && f.resize(kHugeSparseBytes))
            return true;
        break;
    }
    case Hostile::DeviceLink: {
        const QByteArray node = QFile::encodeName(nodeFor(path));
        ::unlink(node.constData());
        if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
            if (why)
                *why = QStringLiteral("mknod is not permitted here: %1").arg(QString::fromLocal8Bit(strerror(errno)));
            return false;
        }
        if (::symlink(node.constData(), name.constData()) == 0)
            return true;
        break;
    }
    }
    if (why)
        *why = QStringLiteral("cannot make %1 at %2").arg(QLatin1String(hostileName(kind)), path);
    return false;
}

// makeHostile, or the case skipped (GTEST_SKIP, saying why) when this system does not let the
// test make `kind`. In the body of the test itself, which it leaves.
#define VXTEST_MAKE_HOSTILE_OR_SKIP(kind, path)                                                                        \
    do {                                                                                                               \
        QString vxtestWhy_;                                                                                            \
        if (!::vxtest::makeHostile((kind), (path), &vxtestWhy_))                                                       \
            GTEST_SKIP() << ::vxtest::hostileName(kind) << ": " << vxtestWhy_.toStdString();                           \
    } while (false)

// Whether `path` is still what makeHostile left, or, for the big file, was moved aside whole
// ("<name>.bad-..."). `what` says what was found otherwise.
inline bool keptAsMade(Hostile kind, const QString& path, QString* what = nullptr)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    auto say = [&](const QString& text) {
        if (what)
            *what = path + ": " + text;
        return false;
    };
    switch (kind) {
    case Hostile::Pipe:
        if (::lstat(name.constData(), &st) != 0)
            return say("gone");
        return S_ISFIFO(st.st_mode) ? true : say("no longer a pipe");
    case Hostile::DeviceLink: {
        if (::lstat(name.constData(), &st) != 0)
            return say("the link is gone");
        if (!S_ISLNK(st.st_mode))
            return say("no longer a link");
        if (::lstat(QFile::encodeName(nodeFor(path)).constData(), &st) != 0)
            return say("the device node is gone");
        return S_ISCHR(st.st_mode) ? true : say("the device node was replaced by a file");
    }
    case Hostile::HugeSparse: {
        QString found = path;
        const QFileInfo info(path);
        const QStringList aside = info.dir().entryList({info.fileName() + ".bad-*"}, QDir::Files);
        if (!aside.isEmpty())
            found = info.dir().filePath(aside.first());
        if (::stat(QFile::encodeName(found).constData(), &st) != 0)
            return say("gone, and not moved aside");
        return st.st_size == kHugeSparseBytes ? true : say("its size changed");
    }
    }
    return say("?");
}

} // namespace vxtest
