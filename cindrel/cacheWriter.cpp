#include "cindrel/cacheWriter.h"

#include "Common/LocalPath.h"
#include "cindrel/cacheStore.h"
#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "las/LasReader.h"
#include "Common/TempFilePool.h"
#include "fileio/SafeFileWriter.h"
#include "PointsInternal/CacheBoxFile.h"
#include "pointread/CacheOrigin.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/CubeCounter.h"
#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/cacheTools.h"
#include "Common/ErrorText.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr int kHeaderCopySize = 512;

// The companions of the cubes, in the order they are put in place: the header copy last, as it
// is what makes a cache count as whole.
const char* const kCompanions[] = {".box", ".classList", ".hdr"};

std::string fileNameBytes(const QString& name)
{
    return LocalPath::toBytes(name).toStdString();
}

} // namespace

cacheWriter::cacheWriter(QObject* parent) : writeWorker(parent) {}

// Threads worth giving a cloud of `points`: one per 256 Ki points, up to the machine's share,
// so that a small cloud does not pay for threads and buffers it cannot use. The files are the
// same for any count; the shuffle's memory per thread decides how a cube is shuffled only for
// cubes above 2 M points, whose clouds get the full share.
int cacheWriter::threadsFor(qint64 points, int machineShare)
{
    constexpr qint64 kPointsPerThread = 262144;
    return int(std::clamp<qint64>((points + kPointsPerThread - 1) / kPointsPerThread, 1, std::max(machineShare, 1)));
}

int cacheWriter::machineThreads()
{
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// Three cubes in eight cores: the build's own threads take the rest (Store::buildThreads).
int cacheWriter::earlyShuffleThreads()
{
    return std::max(1, machineThreads() * 3 / 8);
}

// Whether most points lie in cubes small enough to be held while they are built (at most
// `heldPoints` points): the threads are shared out for such a build.
bool cacheWriter::mostPointsHeld(const SCountedCubes& counted, qint64 heldPoints)
{
    qint64 all = 0;
    qint64 held = 0;
    for (auto it = counted.counts->cbegin(); it != counted.counts->cend(); ++it) {
        all += it.value();
        held += it.value() <= heldPoints ? it.value() : 0;
    }
    return held >= all - held;
}

namespace {

// The whole name but its ".cache": site.v2.cache is the cache site.v2, never site, which
// another output's name (site.v3.cache, site.cache) would share.
QString cacheStem(const QString& name)
{
    static const QLatin1String kSuffix(".cache");
    const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
    // In any case, as the suffix chose the cache writer (cloudReader::suffixOf): X.CACHE is X.
    if (name.endsWith(kSuffix, Qt::CaseInsensitive) && name.size() - kSuffix.size() > slash + 1)
        return name.chopped(kSuffix.size());
    return name;
}

} // namespace

QString cacheWriter::baseName(const QString& outputName)
{
    // By the name as given (LocalPath): QFileInfo's absolute folder loses the bytes of a name
    // in the desktop's 8-bit encoding.
    return cacheStem(LocalPath::absolute(outputName));
}

QString cacheWriter::filesWritten(const QString& output) const
{
    const QString base = cacheStem(output); // as the output was named, relative or not
    return QStringLiteral("%1.box and %1_*.cache").arg(base);
}

double cacheWriter::cubeSizeFor(qint64 n, double dx, double dy, double dz)
{
    const double largest = std::max({dx, dy, dz});
    double edge = 0.0;
    if (n < 500000)
        edge = largest;
    else if (n < 5000000)
        edge = largest / 2.0;
    else
        edge = std::cbrt(dx * dy * dz / 50.0);
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = std::sqrt(std::max({dx * dy, dx * dz, dy * dz}) / 50.0);
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = largest;
    if (!(edge > 0.0) || !std::isfinite(edge))
        edge = 1.0;
    return edge;
}

QStringList cacheWriter::replacedFiles() const
{
    QStringList files;
    for (const QString& output : outputsPlanned()) {
        const QString base = baseName(output);
        const QString folder = base.left(base.lastIndexOf(QLatin1Char('/')));
        for (const char* companion : kCompanions)
            files << base + QLatin1String(companion);
        for (const QString& cube : cacheTools::listCubeFiles(folder, base.mid(folder.size() + 1)))
            files << folder + QLatin1Char('/') + cube;
    }
    return files;
}

QString cacheWriter::earlierKept(const QString& name) const
{
    const QString base = baseName(name);
    const QString folder = base.left(base.lastIndexOf(QLatin1Char('/')));
    const bool earlier = std::any_of(std::begin(kCompanions), std::end(kCompanions),
                                     [&](const char* companion) { return LocalPath::exists(base + QLatin1String(companion)); })
                         || !cacheTools::listCubeFiles(folder, base.mid(folder.size() + 1)).isEmpty();
    return earlier ? QStringLiteral("; an earlier cache of this name is kept") : QString();
}

std::string cacheWriter::outputRefusal(const std::string& path) const
{
    return SafeFileSet::memberRefusal(path);
}

void cacheWriter::replaceCache(SafeFileSet& set, const QString& base, const CubeDigests& written)
{
    // Every cube written by the builder and the shuffle is in the work folder; the
    // companions follow the cubes.
    const QString name = QFileInfo(base).fileName();
    const QByteArray companions[] = {boxRecord(), ClassesFile::encode(classCodes()), headerCopy()};
    std::vector<std::pair<QString, QByteArray>> members;
    for (std::size_t c = 0; c < std::size(kCompanions); ++c)
        members.emplace_back(name + QLatin1String(kCompanions[c]), companions[c]);
    // The earlier cubes the new cache lacks go with the commit, those of a cache another run
    // committed meanwhile too; only the files of this cache: other files of the folder that
    // merely begin with the base name (site_plan.dwg beside site.cache, the cubes of
    // site_2019.cache) are not this cache's.
    // The check record says which class codes the cubes may hold, as the viewer's own
    // conversion of the same files says it: a text cloud's 16-bit codes are its data.
    cacheTools::replaceCache(set, name, members,
                             [name](const QString& file) { return cacheTools::cubeOf(name, file).has_value(); },
                             &written, m_highestClass);
}

void cacheWriter::onBuilderMessage(QString message, QString fName)
{
    // Progress names the cache being made, not its work files.
    if (fName == m_work)
        fName = m_progressName;
    qCDebug(lcConversion).noquote() << fName << message;
    emit status(fName + QStringLiteral(".cache"), message);
}

bool cacheWriter::gatherExtremes()
{
    for (int a = 0; a < 3; ++a) {
        m_max[a] = m_rgbMax[a] = std::numeric_limits<double>::lowest();
        m_min[a] = m_rgbMin[a] = std::numeric_limits<double>::max();
    }
    m_iMax = std::numeric_limits<double>::lowest();
    m_iMin = std::numeric_limits<double>::max();
    m_count = 0;
    m_colourShifts.assign(std::size_t(inFilesList.size()), 0);
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input))
            continue; // reported by the second pass
        reader->calclulateRgbMinMax();
        QVector<double> v;
        reader->getMinMax(v);
        m_count += reader->getPointNumber();
        reader->closeFile();
        qCDebug(lcConversion) << v.size();
        if (v.size() < 14) {
            qCDebug(lcConversion) << "bad vector";
            return false;
        }
        for (int a = 0; a < 3; ++a) {
            m_max[a] = std::max(m_max[a], v[a]);
            m_min[a] = std::min(m_min[a], v[3 + a]);
            m_rgbMax[a] = std::max(m_rgbMax[a], v[6 + a]);
            m_rgbMin[a] = std::min(m_rgbMin[a], v[9 + a]);
        }
        // 16-bit colours (as LAS stores them) keep their high byte; 8-bit ones stay as they are.
        m_colourShifts[std::size_t(i)] = PointColours::shiftOf(colourDepth(v.constData() + 6));
        m_iMax = std::max(m_iMax, v[12]);
        m_iMin = std::min(m_iMin, v[13]);
    }
    return true;
}

bool cacheWriter::guessExtremes()
{
    for (int a = 0; a < 3; ++a) {
        m_max[a] = m_rgbMax[a] = std::numeric_limits<double>::lowest();
        m_min[a] = m_rgbMin[a] = std::numeric_limits<double>::max();
    }
    m_iMax = 0.0;
    m_iMin = 0.0;
    m_count = 0;
    m_colourShifts.assign(std::size_t(inFilesList.size()), 0);
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input) || !reader->headerDescribesPoints())
            return false;
        reader->measureRoundedExtent();
        QVector<double> v;
        reader->getMinMax(v);
        if (v.size() < 14)
            return false;
        m_count += reader->getPointNumber();
        for (int a = 0; a < 3; ++a) {
            m_max[a] = std::max(m_max[a], v[a]);
            m_min[a] = std::min(m_min[a], v[3 + a]);
        }
        reader->closeFile();
    }
    return !inFilesList.isEmpty();
}

void cacheWriter::takeColours(qsizetype input, const std::uint16_t* measured, bool colour)
{
    double colourMax[3];
    for (int a = 0; a < 3; ++a)
        colourMax[a] = measured ? double(measured[a]) : colour ? 65535.0 : 0.0;
    for (int a = 0; a < 3; ++a) {
        m_rgbMax[a] = std::max(m_rgbMax[a], colourMax[a]);
        m_rgbMin[a] = std::min(m_rgbMin[a], 0.0);
    }
    m_colourShifts[std::size_t(input)] = PointColours::shiftOf(colourDepth(colourMax));
}

PointColours::Depth cacheWriter::colourDepth(const double most[3])
{
    std::uint16_t channel[3];
    for (int a = 0; a < 3; ++a)
        channel[a] = std::uint16_t(std::clamp(most[a], 0.0, 65535.0));
    return PointColours::depthOf(channel[0], channel[1], channel[2]);
}

void cacheWriter::guessColours()
{
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input)) {
            takeColours(i, nullptr, true); // the store finds and says what is wrong
            continue;
        }
        // The colours' extremes from a plain scan of the records where one can be had: a
        // survey of a colour format whose colours are all 0, or 8-bit ones, is common, and a
        // guess of 16-bit colours would make its points be stored twice.
        std::uint16_t scanned[3] = {0, 0, 0};
        const bool colour = reader->headerSaysColour();
        const bool measured = colour && reader->scanColourMaxima(scanned);
        takeColours(i, measured ? scanned : nullptr, colour);
        reader->closeFile();
    }
}

void cacheWriter::warnIfFlat()
{
    const double dx = m_max[0] - m_min[0];
    const double dy = m_max[1] - m_min[1];
    const double dz = m_max[2] - m_min[2];
    if (m_count > 0 && (dx < 1e-9 || dy < 1e-9 || dz < 1e-9)) {
        // A flat cloud is still a cloud: said, and converted.
        // Named by each axis it holds no span on, and the span it holds there.
        QStringList flat;
        static const char* const kAxes[] = {"x", "y", "z"};
        for (int a = 0; a < 3; ++a)
            if (m_max[a] - m_min[a] < 1e-9)
                flat << QStringLiteral("%1 (%2 to %3)")
                            .arg(QLatin1String(kAxes[a]), QString::number(m_min[a], 'g', 15),
                                 QString::number(m_max[a], 'g', 15));
        const QString text = QStringLiteral("range is too small on %1").arg(flat.join(QStringLiteral(", ")));
        qWarning().noquote() << QStringLiteral("WARNING: %1: %2").arg(outFileName, text);
        emit error(outFileName, text);
    }
}

bool cacheWriter::acceptGuess(const std::vector<InputExtremes>& inputs)
{
    // The values the first pass would have gathered, combined as gatherExtremes combines them.
    double max[3], min[3], rgbMax[3], rgbMin[3];
    for (int a = 0; a < 3; ++a) {
        max[a] = rgbMax[a] = std::numeric_limits<double>::lowest();
        min[a] = rgbMin[a] = std::numeric_limits<double>::max();
    }
    qint64 count = 0;
    std::vector<int> shifts(inputs.size(), 0);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const InputExtremes& e = inputs[i];
        if (!e.read)
            return false;
        for (int a = 0; a < 3; ++a) {
            // An input without points keeps its header's extent, as its first pass would.
            max[a] = std::max(max[a], e.count > 0 ? e.hi[a] : e.header[a]);
            min[a] = std::min(min[a], e.count > 0 ? e.lo[a] : e.header[3 + a]);
            rgbMax[a] = std::max(rgbMax[a], double(e.colourMax[a]));
            rgbMin[a] = std::min(rgbMin[a], 0.0);
        }
        shifts[i] = PointColours::shiftOf(PointColours::depthOf(e.colourMax[0], e.colourMax[1], e.colourMax[2]));
        count += e.count;
    }
    const bool colouredNow = colourDepth(rgbMax) != PointColours::Depth::None;
    const bool same = count == m_count && colouredNow == coloured()
                      && (!colouredNow || shifts == m_colourShifts)
                      && cubeSizeFor(count, max[0] - min[0], max[1] - min[1], max[2] - min[2]) == m_cubeSize;
    // Right or wrong, these are what the points hold: a second store needs no pass to find them.
    for (int a = 0; a < 3; ++a) {
        m_max[a] = max[a];
        m_min[a] = min[a];
        m_rgbMax[a] = rgbMax[a];
        m_rgbMin[a] = rgbMin[a];
    }
    // The intensity range is the store's, from the points it wrote.
    m_colourShifts = shifts;
    m_count = count;
    m_extremesFromPoints = true;
    for (const InputExtremes& e : inputs)
        for (const QString& text : e.disagreements)
            qWarning().noquote() << text;
    warnIfFlat();
    return same;
}

std::unique_ptr<SCountedCubes> cacheWriter::countCubes(const QString& base, std::vector<bool>& colour) const
{
    std::vector<std::unique_ptr<cloudReader>> readers;
    std::vector<const LasReader*> records;
    for (const QString& input : inFilesList) {
        std::unique_ptr<cloudReader> reader(factory->getReader(input));
        if (!reader || !reader->openFile(input) || !reader->recordsAt())
            return nullptr;
        records.push_back(reader->recordsAt());
        readers.push_back(std::move(reader));
    }
    std::unique_ptr<SCountedCubes> counted = CubeCounter::count(records, m_cubeSize, base, machineThreads());
    colour.clear();
    for (const std::unique_ptr<cloudReader>& reader : readers)
        colour.push_back(reader->headerSaysColour());
    return counted;
}

void cacheWriter::takeStep(const cloudReader& reader)
{
    // Each axis at its own step (a LAS file's scale, a text's decimals of that axis).
    double step[3];
    if (reader.coordinateSteps(step))
        for (int a = 0; a < 3; ++a)
            m_step[a] = std::min(m_step[a], std::fabs(step[a]));
}

cacheWriter::Stored cacheWriter::storePoints(const QString& base, const SCountedCubes* counted,
                                             PointCacheRandomizer* early)
{
    // A store made again starts the account again.
    beginOutput();
    std::fill(std::begin(m_step), std::end(m_step), 1.0);
    Store store(*this, base, counted, early);
    if (inFilesList.size() > 1)
        store.beginMerge();
    for (qsizetype i = 0; i < inFilesList.size(); ++i) {
        const QString& input = inFilesList.at(i);
        std::unique_ptr<cloudReader> reader(openReader(input));
        if (!reader) {
            m_allInputsRead = false;
            continue;
        }
        // Intensities are reals in a cache: kept as read, as the viewer's cache keeps them.
        reader->keepIntensities();
        m_highestClass = std::max(m_highestClass, reader->highestClass());
        store.storeInput(i, *reader);
        takeStep(*reader);
        finishReader(reader.release(), input);
    }
    return store.finish();
}

QByteArray cacheWriter::headerCopy() const
{
    QByteArray header(kHeaderCopySize, '\0');
    if (!inFilesList.isEmpty()) {
        // The copy is what makes the cache count as the source's: one of zeros would be a
        // cache no opening ever takes, written as if it were whole.
        const auto bytes = cacheTools::readHeaderBytes(inFilesList.first());
        if (!bytes)
            throw std::runtime_error("cacheWriter::headerCopy - " + LocalPath::shown(inFilesList.first()).toStdString()
                                     + ": its header cannot be read again for the cache's copy");
        header.replace(0, bytes->size(), *bytes);
    }
    return header.left(kHeaderCopySize);
}

QByteArray cacheWriter::boxRecord() const
{
    SCacheBox box;
    box.pointsCount = m_stored;
    box.bbox = {m_min[0], m_min[1], m_min[2], m_max[0], m_max[1], m_max[2]};
    box.minIntensity = float(m_iMin);
    box.maxIntensity = float(m_iMax);
    box.origin = m_origin;
    box.minZ = m_min[2];
    box.maxZ = m_max[2];
    box.cubeSize = m_cubeSize;
    return CacheBoxFile::encode(box);
}

QVector<int> cacheWriter::classCodes() const
{
    QVector<int> codes;
    for (const auto& [code, count] : m_classes)
        codes << code;
    return codes;
}

void cacheWriter::setUpShuffle(PointCacheRandomizer& randomizer, const QString& base, qint64 points)
{
    // Several cubes at once, as the viewer's conversion does: each cube's order comes from the
    // seed and its place in name order, so the files are the same whatever the thread count.
    // The viewer leaves half the machine to its views; the converter has nothing else to do
    // by then, and takes every core (the threads share one shuffle's memory).
    randomizer.setPath(base, base);
    randomizer.setThreads(m_shuffleThreads > 0 ? m_shuffleThreads : threadsFor(points, machineThreads()));
    // Progress comes from the shuffling threads, one at a time, while this thread waits.
    connect(&randomizer, &PointCacheRandomizer::progressChanged, this, &cacheWriter::onBuilderMessage,
            Qt::ConnectionType(Qt::UniqueConnection | Qt::DirectConnection));
}

void cacheWriter::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    if (outFileName.contains(QLatin1Char('*'))) {
        // One cache per input, each of the input's own name: the run goes on past one that is
        // not written, and the account names each.
        const QString pattern = outFileName;
        const QStringList inputs = inFilesList;
        for (const QString& input : inputs) {
            outFileName = getOutFileName(input, pattern);
            inFilesList = QStringList{input};
            convertToOne();
        }
        outFileName = pattern;
        inFilesList = inputs;
    } else {
        convertToOne();
    }
    emit conversionEnded(fName);
}

void cacheWriter::convertToOne()
{
    const QString base = baseName(outFileName);
    m_classes.clear();
    m_highestClass = kLasHighestClass;
    m_extremesFromPoints = false;
    m_shuffledWhileBuilding = 0;
    m_holdingCubes = false;
    m_guessing = m_headersFirst && guessExtremes();
    if (!m_guessing) {
        if (!gatherExtremes()) {
            reportError(base, QStringLiteral("an input reported too few extremes"));
            return;
        }
        warnIfFlat();
    }
    m_cubeSize = cubeSizeFor(m_count, m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2]);

    // The files of the cache are one set: the cubes are built in the set's work folder, and
    // the set replaces the files of an earlier cache of the name only once the new one is
    // whole. A failed or interrupted run leaves the earlier cache as it was, and what a killed
    // run left is removed (or its commit finished) when the set is made.
    std::unique_ptr<SafeFileSet> set;
    // After the set: its threads, which write in the set's work folder, end before it goes.
    PointCacheRandomizer randomizer;
    const auto discard = [&](const QString& why) {
        randomizer.abandonEarly();
        reportError(outFileName, why);
        TempFilePool::getInstance().closeAll();
        set.reset();
    };
    try {
        // A cache is derived data: checked when read, not synced.
        set = std::make_unique<SafeFileSet>(fileNameBytes(base), cacheTools::setMembers(QFileInfo(base).fileName()),
                                            SafeFileSet::Members::Derived);
        m_work = LocalPath::fromBytes(QByteArray::fromStdString(set->workFolder())) + QLatin1Char('/')
                 + QFileInfo(base).fileName();
        m_progressName = base;
        if (m_workFolderReady)
            m_workFolderReady(m_work);
        setUpShuffle(randomizer, m_work, m_count);
        // Counted first: each cube is shuffled as soon as it is built. The same pass finds the
        // colours, which are otherwise found by a scan of their own.
        std::vector<bool> colour;
        const std::unique_ptr<SCountedCubes> counted =
            m_guessing && m_shuffleWhileBuilding ? countCubes(m_work, colour) : nullptr;
        m_holdingCubes = counted && mostPointsHeld(*counted, randomizer.pointsInMemoryFor(counted->names.size()));
        if (counted) {
            for (std::size_t i = 0; i < colour.size(); ++i)
                takeColours(qsizetype(i), colour[i] ? counted->colourMaxima[i].data() : nullptr, colour[i]);
            // Cubes held while they are built are shuffled fewer at once: the build's threads
            // want the cores too.
            randomizer.setEarlyThreads(m_holdingCubes && m_shuffleThreads == 0 ? earlyShuffleThreads() : 0);
            randomizer.beginEarly(counted->names);
        } else if (m_guessing) {
            guessColours();
        }
        Stored stored = storePoints(m_work, counted.get(), &randomizer);
        if (stored == Stored::HeadersWrong) {
            // The cubes were counted on the guessed grid: what was shuffled goes with them.
            randomizer.abandonEarly();
            // The points hold other than their headers claim (real surveys' header bounds are
            // often rounded): the store that found out gathered what they hold, and the points
            // are stored again from a clean start with it.
            TempFilePool::getInstance().closeAll();
            if (!cacheTools::removeCacheFiles(LocalPath::folderOf(m_work), QFileInfo(m_work).fileName()))
                throw std::runtime_error("cacheWriter - " + m_work.toStdString()
                                         + ": the files of the first store cannot be removed");
            m_guessing = false;
            m_classes.clear();
            if (!m_extremesFromPoints) {
                if (!gatherExtremes()) {
                    discard(QStringLiteral("an input reported too few extremes"));
                    return;
                }
                warnIfFlat();
            }
            m_cubeSize = cubeSizeFor(m_count, m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2]);
            stored = storePoints(m_work);
        }
        if (stored == Stored::NothingRead) {
            discard(QStringLiteral("no point could be read: no cache is written"));
            return;
        }
        if (!m_allInputsRead) {
            discard(notReadRefusal(outFileName));
            return;
        }
        // Every point is stored that was read (the cache applies no filter): what the
        // inputs' lines did not give is all it leaves out.
        takePoints(m_stored);
        if (const QString refused = tooManyLeftOut(outFileName); !refused.isEmpty()) {
            discard(refused);
            return;
        }
        // Floats relative to the origin hold a spread only so far to its step: said, by name.
        if (const QString spread = CacheOrigin::spreadText(m_origin, m_min, m_max, m_step); !spread.isEmpty())
            qWarning().noquote() << QStringLiteral("WARNING: %1: %2").arg(outFileName, spread);
        setUpShuffle(randomizer, m_work, m_stored);
        randomizer.randomize(false);
        m_shuffledWhileBuilding = randomizer.shuffledEarly();
        qCDebug(lcConversion) << m_shuffledWhileBuilding << "cubes shuffled while the cache was built";
        // Last: a cube is cut back to its header while it is shuffled, and the header copy
        // is what makes a cache count as whole.
        replaceCache(*set, base, randomizer.digests());
    } catch (const std::bad_alloc&) {
        discard(QStringLiteral("not written: not enough memory to build the cache of %1 points%2")
                    .arg(m_count)
                    .arg(earlierKept(outFileName)));
        return;
    } catch (const std::exception& e) {
        discard(QStringLiteral("not written: %1%2").arg(userErrorText(e), earlierKept(outFileName)));
        return;
    }
    reportOutputDone(m_stored);
}
