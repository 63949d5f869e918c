// The converter's readers of text, PTS and LAS files on any bytes; the first byte chooses
// which. Each reader serves its two passes as the converter runs them: the extremes pass
// (prepareMinMax, getMinMax, getPointNumber) and the point pass (copied blocks and, where the
// reader lends them, LAS points in place, taking turns to the end), each with a fresh reader. A file that lies about its counts must give an error or fewer points,
// never a crash or an allocation sized by the claim.
#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QVector>

#include <memory>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

namespace {

constexpr int kBlockPoints = 4096;
// Enough to reach every branch of a reader; more only repeats them.
constexpr int kMostBlocks = 64;

void passes(const QString& path)
{
    readFactory factory;
    {
        std::unique_ptr<cloudReader> reader(factory.getReader(path));
        if (!reader || !reader->openFile(path))
            return;
        QVector<double> extremes;
        if (reader->prepareMinMax())
            (void)reader->getMinMax(extremes);
        // The extremes are x, y, z maxima, then their minima.
        if (extremes.size() >= 6)
            (void)reader->headerDisagreements(reader->getPointNumber(), extremes.constData() + 3,
                                              extremes.constData());
        reader->closeFile();
    }
    std::unique_ptr<cloudReader> reader(factory.getReader(path));
    if (!reader || !reader->openFile(path))
        return;
    std::vector<CCPoint> points;
    LasPointBlock run;
    bool more = true;
    for (int block = 0; block < kMostBlocks && more; ++block) {
        const std::ptrdiff_t got = block % 2 ? reader->lasBlock(run) : -1;
        if (got < 0) {
            more = reader->blockRead(kBlockPoints, points);
            continue;
        }
        more = got > 0;
        double sum = 0; // every point lent is read
        for (std::ptrdiff_t i = 0; i < got; ++i)
            sum += run[std::size_t(i)].x + run[std::size_t(i)].classification;
        (void)sum;
    }
    reader->closeFile();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const char* const kNames[] = {"input.txt", "input.pts", "input.las", "input.xyz"};
    const std::string& path = vxfuzz::writeInput(data + 1, size - 1, kNames[data[0] % 4]);
    passes(QString::fromStdString(path));
    return 0;
}
