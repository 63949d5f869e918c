// The files of a cube cache on any bytes; the first byte chooses which: a cube file (every
// portion read), the cache box file (.cacheBox), the class list (.classList) or the summary
// box file (.box). A file that lies about its sizes must give an error, not a crash.
#include "Common/TempFilePool.h"
#include "PointsInternal/BBoxFileReader.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/ClassesFile.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QByteArray>

#include <exception>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

namespace {

void readCube(const QString& path)
{
    const std::size_t room = CacheFile::getBufferSize();
    std::vector<float> coords(3 * room), intensities(room);
    std::vector<SRGBA> colors(room);
    std::vector<ClassCode> classes(room);
    std::vector<int> ids(room);
    std::unique_ptr<bool[]> lasts(new bool[room]());
    CacheFileReader reader(path);
    reader.begin();
    (void)reader.getNumberOfPointsInFile();
    while (reader.readBuffers(coords.data(), colors.data(), intensities.data(), classes.data(), ids.data(),
                              lasts.get()) > 0) {
    }
    reader.finish();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), int(size - 1));
    try {
        switch (data[0] % 4) {
        case 0:
            readCube(QString::fromStdString(vxfuzz::writeInput(data + 1, size - 1, "c_0_0_0.cache")));
            break;
        case 1: (void)CacheBoxFile::decode(bytes); break;
        case 2: (void)ClassesFile::decode(bytes); break;
        case 3: {
            BBoxFileReader box(QString::fromStdString(vxfuzz::writeInput(data + 1, size - 1, "c.box")));
            (void)box.read();
            break;
        }
        }
    } catch (const std::exception&) {
    }
    TempFilePool::getInstance().closeAll();
    return 0;
}
