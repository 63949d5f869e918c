// The viewer's conversion job on any bytes, as the project panel queues it; the first byte
// chooses the source: a LAS file, a PTS file, a text file with its layout guessed from the
// first line, or a text file with a ".fmt" layout file (its first line, the rest the points).
// The job runs to its end into a cache of its own: a source that lies must end in an error
// and no cache, never a crash, a hang or an allocation sized by a claim.
#include "Common/TempFilePool.h"
#include "PointsConversion/CloudFileConverter.h"
#include "PointsInternal/cacheTools.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QString cacheFolder = [] {
        const QString f = QString::fromStdString(vxfuzz::scratchPath("cache/0123"));
        QDir().mkpath(f);
        cacheTools::setCacheRoot(QFileInfo(f).path());
        return f;
    }();
    const int kind = data[0] % 4;
    static const char* const kNames[] = {"input.las", "input.pts", "input.txt", "layout.txt"};
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    std::size_t length = size - 1;
    QString fmt;
    if (kind == 3) {
        const char* end = static_cast<const char*>(std::memchr(bytes, '\n', length));
        const std::size_t line = end ? std::size_t(end - bytes) : length;
        fmt = QString::fromLatin1(bytes, qsizetype(line));
        bytes += std::min(line + 1, length);
        length -= std::min(line + 1, length);
    }
    const QString source = QString::fromStdString(
        vxfuzz::writeInput(reinterpret_cast<const std::uint8_t*>(bytes), length, kNames[kind]));
    const QString fmtPath = source + ".fmt";
    if (kind == 3) {
        QFile f(fmtPath);
        if (f.open(QIODevice::WriteOnly))
            f.write(fmt.toLatin1());
    }

    {
        CloudFileConverter job;
        job.setSource(kind == 0 ? etLAS : etTXT, source, cacheFolder + "/0123456789abcdef0123456789abcdef");
        SConversionSettings settings;
        settings.lowDiskSpaceGB = 0;
        job.setSettings(settings);
        job.run();
    }
    TempFilePool::getInstance().closeAll();
    cacheTools::removeCacheFiles(cacheFolder, "0123456789abcdef0123456789abcdef");
    if (kind == 3)
        QFile::remove(fmtPath);
    return 0;
}
