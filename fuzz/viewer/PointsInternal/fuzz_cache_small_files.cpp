// The small files of the cube cache on any bytes; the first byte chooses which: a folder's
// OriginFile.info (the source path), the cache root's cache_ver.txt, a cache's source stamp
// (.src), and an .edit marker with any content (what it says of the edits it stands for).
// Each is read as the viewer reads it when it opens a cloud or starts.
#include "PointsInternal/CacheVersionFile.h"
#include "PointsInternal/SourceStamp.h"
#include "PointsInternal/cacheTools.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <exception>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const QString folder = [] {
        const QString f = QString::fromStdString(vxfuzz::scratchPath("cache"));
        QDir().mkpath(f);
        return f;
    }();
    const QString base = folder + "/0123456789abcdef0123456789abcdef";
    const auto put = [&](const QString& path) {
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    };
    try {
        switch (data[0] % 4) {
        case 0:
            put(folder + "/" + cacheTools::kOriginFileName);
            (void)cacheTools::readOriginFile(folder);
            break;
        case 1:
            // Its presence keeps the caches; its content tells this build's caches from an
            // earlier build's: only exactly the earlier build's text is taken for it, and only
            // exactly what this build writes lists earlier caches.
            put(folder + "/" + CacheVersionFile::kFileName);
            if (!CacheVersionFile::cacheVerIsActual(folder))
                std::abort();
            {
                const QByteArray text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
                const CacheVersionFile::Form form = CacheVersionFile::readForm(folder);
                using Kind = CacheVersionFile::Kind;
                if ((form.kind == Kind::EarlierBuild) != (text == CacheVersionFile::kVersionText))
                    std::abort();
                if (form.kind == Kind::ThisBuild && CacheVersionFile::formText(form.earlier) != text)
                    std::abort();
                if (form.kind != Kind::ThisBuild && !form.earlier.isEmpty())
                    std::abort();
            }
            break;
        case 2: {
            put(base + ".src");
            put(base + ".hdr");
            const QString source = QString::fromStdString(vxfuzz::writeInput(data + 1, size - 1, "source.las"));
            (void)SourceStamp::matches(base, source);
            (void)cacheTools::isCacheValidFor(base, source);
            break;
        }
        case 3: {
            // Whatever its text, a marker stands for edits: never read as none.
            put(base + ".edit");
            if (!cacheTools::hasEditMarker(base) || !cacheTools::readEditMarker(base))
                std::abort();
            const cacheTools::SEditMark mark = *cacheTools::readEditMarker(base);
            if (mark.points && *mark.points < 0)
                std::abort();
            cacheTools::setEditMarker(base, false);
            break;
        }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
