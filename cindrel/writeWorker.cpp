/*
 * Holds the steps that the output formats share around a subclass's convert(): settling which
 * inputs are read and what each output is called, filtering and reprojecting blocks of points, and
 * keeping an account of what an output loses or alters. prepare() comes before the checks, since
 * they work on the lists it builds. For one output, beginOutput() clears the account,
 * filterAndConvert() and finishReader() add to it, keepOutput() decides from it whether the result
 * may stand, and reportOutputDone() puts it into words. The failure flag and the totals of outputs
 * and points run on across outputs.
 */
#include "cindrel/writeWorker.h"

#include "Common/LocalPath.h"
#include "cindrel/AppDirectory.h"
#include "cindrel/PointFields.h"
#include "cindrel/cloudReader.h"
#include "cindrel/readFactory.h"
#include "pointread/ReadChanges.h"
#include "Tools/ProjSession.h"
#include "Common/LogCategories.h"
#include "fileio/SafeFileWriter.h"
#include "fileio/InputFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>
#include <utility>

namespace {

constexpr int kClassCodes = 65536; // a class is an unsigned 16-bit code

// The field each kind of CCPoint::Changed changes (ReadChanges::recordChangeText says it): said
// of an output that keeps that field (one that leaves the field out says so of the whole
// field), or of every output when the field is none that any keeps.
const std::array<QString, CCPoint::kChangeKinds>& changedFields()
{
    // Entry k belongs to the change whose bit is 1 << k, so the order here must follow the bits of
    // CCPoint::Changed. The empty last entry marks a change that is said of every output.
    static const std::array<QString, CCPoint::kChangeKinds> fields = {
        PointFields::scanAngle(), PointFields::returns(), PointFields::classFlags(), QString()};
    return fields;
}

} // namespace

// The reader factory is a child of the writer and goes with it. The class table starts with every
// entry at 1, so all classes pass until prepare() sets a filter.
writeWorker::writeWorker(QObject* parent) : QObject(parent), factory(new readFactory(this))
{
    coordInfo.setNotifier(&m_notifier);
    coordInfo.setApplicationDirectory(cindrel::appDirectory());
    m_classPasses.assign(std::size_t(kClassCodes), 1);
}

writeWorker::~writeWorker() = default;

bool writeWorker::setCoordsTransformation(int inputCoordsEPSG, int outputEpsg)
{
    // Clearing the old state first means that a failure below leaves isTransforming() false
    // instead of keeping an earlier pair of systems.
    coordInfo.Reset();
    outputCoordsEPSG = 0;
    // The output name is still empty when this runs before prepare(), as in
    // threadFactory::conversionNoThread, so the report then needs another label.
    const QString target = outFileName.isEmpty() ? QStringLiteral("Cindrel") : outFileName;
    if (!coordInfo.Initialize()) {
        reportError(target, QStringLiteral("the EPSG tables cannot be read from %1")
                                .arg(cindrel::appDirectory()));
        return false;
    }
    if (!coordInfo.SetActive(inputCoordsEPSG) || !coordInfo.IsActiveEPSGSet()) {
        reportError(target, QStringLiteral("the input coordinate system EPSG %1 cannot be "
                                           "activated; nothing is converted")
                                .arg(inputCoordsEPSG));
        return false;
    }
    if (coordInfo.GetDescription(outputEpsg).isEmpty() || !coordInfo.getProjPJ(outputEpsg)) {
        reportError(target, QStringLiteral("the output coordinate system EPSG %1 is unknown; "
                                           "nothing is converted")
                                .arg(outputEpsg));
        return false;
    }
    // Set last, because a nonzero code here is half of what isTransforming() tests.
    outputCoordsEPSG = outputEpsg;
    return true;
}

void writeWorker::prepare(const QString& fName, const QStringList& fileList,
                          const QList<int>& classes)
{
    outFileName = fName;
    inFilesList.clear();
    m_repeated.clear();
    m_notTaken.clear();
    // The first pass drops repeats by the file behind the name, so a link to an input already
    // listed is dropped too. The name given first is the one kept and shown in reports.
    QHash<QString, QString> named; // file -> the input that named it first
    for (const QString& input : fileList) {
        const QString file = inputIdentity(input);
        if (const auto first = named.constFind(file); first != named.constEnd()) {
            m_repeated << QStringList{input, *first};
            continue;
        }
        named.insert(file, input);
        inFilesList << input;
    }
    if (fName.contains(QLatin1Char('*'))) {
        QHash<QString, QString> outputs; // output -> the input that writes it
        QStringList taken;
        for (const QString& input : std::as_const(inFilesList)) {
            const QString output = outputIdentity(getOutFileName(input, fName));
            if (const auto first = outputs.constFind(output); first != outputs.constEnd()) {
                m_notTaken << QStringList{input, *first};
                continue;
            }
            outputs.insert(output, input);
            taken << input;
        }
        // Only the inputs taken remain, so outputsPlanned() yields one distinct output for each of
        // them.
        inFilesList = taken;
    }
    classesToConvert = classes;
    const bool all = classes.isEmpty() || (classes.size() == 1 && classes.first() == -1);
    // The whole table is rewritten, so nothing of an earlier filter survives. For the classes 2
    // and 6, every entry becomes 0 and then entries 2 and 6 become 1, which leaves exportPoint() a
    // single lookup per point.
    m_classPasses.assign(std::size_t(kClassCodes), all ? 1 : 0);
    if (!all)
        for (int c : classes) {
            // The arguments admit only class codes and -1, which among other classes has
            // always stood for 255.
            if (c == -1)
                c = 255;
            // Codes outside the table are passed over, which keeps the write within its 65536
            // entries.
            if (c >= 0 && c < kClassCodes)
                m_classPasses[std::size_t(c)] = 1;
        }
}

QString writeWorker::getOutFileName(const QString& inFile, const QString& regex) const
{
    // Both kinds of slash end the folder part, so a path written with backslashes also loses its
    // folders.
    const qsizetype slash = std::max(inFile.lastIndexOf(QLatin1Char('/')),
                                     inFile.lastIndexOf(QLatin1Char('\\')));
    QString base = inFile.mid(slash + 1);
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        base.truncate(dot);
    base += outputFilesNameExt.isEmpty() ? QStringLiteral("_exported") : outputFilesNameExt;
    QString result = regex;
    result.replace(QLatin1Char('*'), base);
    return result;
}

QString writeWorker::fileIdentity(const QString& name)
{
    // By the name's bytes (LocalPath): Qt's own canonical names lose a name in the desktop's
    // 8-bit encoding, and a link to the input would then pass for another file.
    if (const QString canonical = LocalPath::canonical(name); !canonical.isEmpty())
        return canonical;
    // A file not written yet has no canonical path of its own, so its folder is resolved and the
    // name put back. Two spellings of one future output, one of them through a linked folder, thus
    // compare equal. A file directly under the root takes "/" as its folder, and the test for a
    // final slash avoids a doubled one.
    const QString absolute = LocalPath::absolute(name);
    const qsizetype slash = absolute.lastIndexOf(QLatin1Char('/'));
    if (const QString folder = LocalPath::canonical(slash > 0 ? absolute.left(slash) : QStringLiteral("/"));
        !folder.isEmpty())
        return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + absolute.mid(slash + 1);
    return absolute;
}

QString writeWorker::inputIdentity(const QString& name)
{
    // A file is what it is, not what it is called: a hard link is no name a canonical path
    // could resolve to the other's, and its points would be read twice.
    struct stat st;
    // stat() follows symbolic links, and hard links share device and inode, so all such names give
    // one key. The leading "#" keeps these keys apart from the absolute paths that fileIdentity()
    // returns.
    if (::stat(LocalPath::toBytes(name).constData(), &st) == 0)
        return QStringLiteral("#%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
    return fileIdentity(name);
}

QString writeWorker::outputIdentity(const QString& output) const
{
    return fileIdentity(output);
}

void writeWorker::reportInputsNotTaken()
{
    // A repeat loses no data and is only a warning, while a clash leaves an input unconverted and
    // goes through reportError(), which marks the run as failed.
    for (const QStringList& repeat : std::as_const(m_repeated))
        qWarning().noquote() << QStringLiteral("WARNING: %1: the input is named twice%2: it is read once")
                                    .arg(repeat.at(1), repeat.at(0) == repeat.at(1)
                                                           ? QString()
                                                           : QStringLiteral(" (%1 names the same file)").arg(repeat.at(0)));
    for (const QStringList& clash : std::as_const(m_notTaken))
        reportError(clash.at(0), QStringLiteral("not written: its output %1 is the output of %2 too, and a run "
                                                "writes each output once (give the inputs other names, or convert "
                                                "them in two runs)")
                                     .arg(getOutFileName(clash.at(0), outFileName), clash.at(1)));
}

QStringList writeWorker::outputsPlanned() const
{
    if (!outFileName.contains(QLatin1Char('*')))
        return {outFileName};
    QStringList outputs;
    for (const QString& input : inFilesList)
        outputs << getOutFileName(input, outFileName);
    return outputs;
}

bool writeWorker::checkOutputsAreNotInputs()
{
    // By the file each name is (inputIdentity): a hard link of an input is that input, as a
    // symbolic link or a name through ".." is.
    QStringList inputs;
    // A missing input has nothing to be overwritten and is left for openReader() to report.
    for (const QString& input : inFilesList)
        if (LocalPath::exists(input))
            inputs << inputIdentity(input);
    for (const QString& output : plannedOutputs()) {
        // An output that does not exist yet cannot be one of the inputs that do, so only existing
        // ones are compared. One match refuses the whole conversion, before anything is written.
        if (LocalPath::exists(output) && inputs.contains(inputIdentity(output))) {
            reportError(output, QStringLiteral("is also an input; nothing is converted"));
            return false;
        }
    }
    return true;
}

std::string writeWorker::outputRefusal(const std::string& path) const
{
    return SafeFileWriter::refusal(path);
}

QString writeWorker::unusableFile() const
{
    for (const QString& input : inFilesList) {
        const InputFile file = InputFile::open(LocalPath::toBytes(input).toStdString());
        // Only this status is an answer here; an input that fails to open for another reason is
        // left for the conversion to report.
        if (file.status() == InputFile::Status::NotAFile)
            return QStringLiteral("the input %1 is %2").arg(input, QString::fromStdString(file.problem()));
    }
    // Asked of the writer itself, so that the refusal here is the one its save would meet.
    for (const QString& output : replacedFiles()) {
        const std::string refused = outputRefusal(LocalPath::toBytes(output).toStdString());
        if (!refused.empty())
            return QStringLiteral("the output %1: %2").arg(output, QString::fromStdString(refused));
    }
    return {};
}

bool writeWorker::isTransforming() const
{
    return outputCoordsEPSG != 0 && coordInfo.IsActiveEPSGSet();
}

bool writeWorker::convertCoordsIfNeeded(double& x, double& y)
{
    // Without a change of system this counts as success and leaves x and y alone, so callers need
    // no test of their own.
    if (!isTransforming())
        return true;
    double ox = 0.0, oy = 0.0;
    if (!coordInfo.coordsToExternal(x, y, outputCoordsEPSG, &ox, &oy))
        return false;
    x = ox;
    y = oy;
    return true;
}

std::optional<bool> writeWorker::outputIsGeographic()
{
    // No value means that no output system was set, which differs from false, a system that is not
    // geographic.
    if (!isTransforming())
        return std::nullopt;
    return ProjSession::isGeographic(coordInfo.getProjPJ(outputCoordsEPSG));
}

void writeWorker::filterAndConvert(std::vector<CCPoint>& points)
{
    // Points are compacted in place. kept never passes i, so a write lands only on a point already
    // looked at: with classes 2, 6, 2 and the filter 2, the third point moves to index 1 and the
    // block shrinks to two.
    std::size_t kept = 0;
    unsigned anyChanged = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
        if (exportPoint(points[i])) {
            anyChanged |= points[i].changed;
            points[kept++] = points[i];
        }
    points.resize(kept);
    if (anyChanged != 0)
        countChanges(points); // apart, and only for blocks that need it (LAS 1.4 records)
    // Counted before the change of system, so points that fail it below still belong to the total
    // that the share left out is measured against.
    m_taken += qint64(kept);
    if (!isTransforming() || points.empty())
        return;

    // The whole block in one call; only when it fails is each point tried alone.
    m_xyzIn.resize(3 * kept);
    m_xyzOut.resize(3 * kept);
    // The table call takes x, y, z triples in one flat array: point 2 occupies entries 6 to 8.
    for (std::size_t i = 0; i < kept; ++i) {
        m_xyzIn[3 * i] = points[i].X;
        m_xyzIn[3 * i + 1] = points[i].Y;
        m_xyzIn[3 * i + 2] = points[i].Z;
    }
    if (coordInfo.coordsToExternalTable(m_xyzIn.data(), int(kept), outputCoordsEPSG, false,
                                        m_xyzOut.data())) {
        // Only x and y are copied back; Z stays as the input holds it.
        for (std::size_t i = 0; i < kept; ++i) {
            points[i].X = m_xyzOut[3 * i];
            points[i].Y = m_xyzOut[3 * i + 1];
        }
        return;
    }
    // The failed call wrote into m_xyzOut, so the points still hold their input coordinates and
    // can be tried one by one. good never passes i, so points[i] is still the original when its
    // coordinates are noted as the first failure.
    std::size_t good = 0;
    for (std::size_t i = 0; i < kept; ++i) {
        CCPoint p = points[i];
        if (convertCoordsIfNeeded(p.X, p.Y)) {
            points[good++] = p;
        } else {
            if (m_unconverted++ == 0)
                m_firstUnconverted = {points[i].X, points[i].Y, points[i].Z};
            // These points go into the left-out count directly, without leaveOut();
            // leftOutReasons() makes their text from m_unconverted.
            ++m_leftOutPoints;
        }
    }
    points.resize(good);
}

cloudReader* writeWorker::openReader(const QString& input)
{
    cloudReader* reader = factory->getReader(input);
    if (!reader) {
        qCDebug(lcConversion) << "readerProblem";
        reportNoFile();
        reportError(input, LocalPath::isLost(input) ? LocalPath::lostText(input)
                                                    : QStringLiteral("no such file, or no reader for its suffix"));
        // Noting the input as well as reporting it lets notReadRefusal() name it when the output
        // is refused.
        notRead(input);
        return nullptr;
    }
    if (!reader->openFile(input)) {
        reportError(input, reader->errorText());
        notRead(input);
        reader->closeFile();
        delete reader;
        return nullptr;
    }
    // The fields left out are worked out at the first opening of an input and kept across outputs,
    // since beginOutput() does not clear them and reportOutputDone() looks them up by input name.
    if (!m_leftOut.contains(input)) {
        QStringList leftOut;
        const QStringList kept = keptFields();
        for (const QString& field : reader->pointFields())
            if (!kept.contains(field))
                leftOut << field;
        m_leftOut.insert(input, leftOut);
    }
    return reader;
}

void writeWorker::finishReader(cloudReader* reader, const QString& input)
{
    // The reader's texts and counts are collected before it is closed and deleted at the end, so
    // the caller's pointer is dead after this call.
    if (!reader->errorText().isEmpty()) {
        reportError(input, reader->errorText());
        notRead(input);
    }
    if (!reader->warningText().isEmpty())
        qWarning().noquote() << QStringLiteral("WARNING: %1: %2").arg(input, reader->warningText());
    // Lines that gave no point are points of the survey left out: the output's account says
    // them with the others, and the few it may leave out counts them.
    if (const qint64 rejected = reader->skippedLines(); rejected > 0) {
        // Rejected lines count both as left out and in the total: 1000 points taken and 5 lines
        // rejected read as "5 of 1005 point(s)".
        m_rejectedLines += rejected;
        leaveOut(rejected, QStringLiteral("in %1, %2").arg(input, reader->skippedLinesText()));
    }
    // What the reading changed of the input's values is said with the output's other changes.
    // Lines passed over as no point change no value: they are said on their own.
    if (const ReadChanges* changes = reader->readChanges()) {
        for (const QString& passed : changes->passedOverTexts())
            qWarning().noquote() << QStringLiteral("WARNING: %1: %2").arg(input, passed);
        for (const QString& changed : changes->valueTexts())
            noteChange(QStringLiteral("%1: %2").arg(input, changed));
    }
    reader->closeFile();
    delete reader;
}

void writeWorker::reportError(const QString& name, const QString& text)
{
    // Nothing in this class sets the flag back, so one error marks the whole run even when later
    // outputs succeed.
    m_failed = true;
    qWarning().noquote() << QStringLiteral("ERROR: %1: %2").arg(name, text);
    emit error(name, text);
}

void writeWorker::reportNoFile()
{
    m_failed = true;
    emit errorNoFile(outFileName);
}

void writeWorker::reportHeaderError(const QString& name)
{
    m_failed = true;
    emit errorHeader(name);
}

void writeWorker::beginOutput()
{
    // Only the account of a single output is cleared. m_firstUnconverted may stay, because it is
    // set again at the next first failure and read only when m_unconverted is above 0.
    m_taken = 0;
    m_rejectedLines = 0;
    m_unconverted = 0;
    m_leftOutPoints = 0;
    m_leftOutWhy.clear();
    m_changed.fill(0);
    m_changeNotes.clear();
    m_notRead.clear();
}

void writeWorker::notRead(const QString& input)
{
    if (!m_notRead.contains(input))
        m_notRead << input;
}

QString writeWorker::earlierKept(const QString& name) const
{
    return LocalPath::exists(name) ? QStringLiteral("; an earlier file of this name is kept") : QString();
}

QString writeWorker::notReadRefusal(const QString& name) const
{
    const QString which = m_notRead.isEmpty() ? QStringLiteral("an input")
                                              : m_notRead.join(QStringLiteral(", "));
    return QStringLiteral("not written: %1 could not be read%2").arg(which, earlierKept(name));
}

void writeWorker::countChanges(const std::vector<CCPoint>& points)
{
    // One add a point: each kind's count in a 16-bit lane of one word, the lanes emptied into
    // the account before any could overflow.
    static_assert(CCPoint::kChangeKinds <= 4);
    // Entry b of the table has a 1 in the lane of each bit set in b. For b = 5, bits 0 and 2, it
    // is 1 + 2^32, so a single add counts both kinds.
    static constexpr auto lanes = [] {
        std::array<std::uint64_t, 16> spread{};
        for (unsigned bits = 0; bits < 16; ++bits)
            for (unsigned k = 0; k < 4; ++k)
                if (bits & (1u << k))
                    spread[bits] |= std::uint64_t(1) << (16 * k);
        return spread;
    }();
    // At most 65535 points add at most 65535 to a lane, which just fills its 16 bits; one more
    // could carry into the next kind's count.
    constexpr std::size_t kMostPerLane = 65535;
    for (std::size_t from = 0; from < points.size(); from += kMostPerLane) {
        const std::size_t to = std::min(points.size(), from + kMostPerLane);
        std::uint64_t counts = 0;
        for (std::size_t i = from; i < to; ++i)
            counts += lanes[points[i].changed & 15u];
        for (int k = 0; k < CCPoint::kChangeKinds; ++k)
            m_changed[std::size_t(k)] += qint64((counts >> (16 * k)) & 0xFFFFu);
    }
}

void writeWorker::countChanged(CCPoint::Changed kind, qint64 points)
{
    // kind has to be a single bit: a combination of bits equals no 1 << k and would add nothing.
    for (int k = 0; k < CCPoint::kChangeKinds; ++k)
        if (kind == (1u << k))
            m_changed[std::size_t(k)] += points;
}

void writeWorker::leaveOut(qint64 points, const QString& why)
{
    m_leftOutPoints += points;
    m_leftOutWhy << why;
}

QString writeWorker::leftOutCount() const
{
    return QStringLiteral("%1 of %2 point(s)").arg(m_leftOutPoints).arg(m_taken + m_rejectedLines);
}

QString writeWorker::tooManyLeftOut(const QString& name) const
{
    // With 1000 points, 10 left out pass, as 10 * 100 is not above 1000; with 999 the same 10 are
    // refused, and 11 are refused whatever the total.
    if (fewLeftOut(m_leftOutPoints, m_taken + m_rejectedLines))
        return {};
    return QStringLiteral("not written: %1 would be left out, more than the few an output may leave out (%2 at "
                          "most, and at most 1 in %3): %4%5")
        .arg(leftOutCount())
        .arg(kMostLeftOut)
        .arg(kTakenPerLeftOut)
        .arg(leftOutReasons(), earlierKept(name));
}

QString writeWorker::leftOutReasons() const
{
    QStringList why;
    if (m_unconverted > 0) {
        // Twelve significant digits keep the millimetres of a coordinate in the millions, where
        // the default six would round 5123456.789 to 5.12346e+06.
        const auto text = [](double v) { return QString::number(v, 'g', 12); };
        why << QStringLiteral("%1 point(s) could not be converted into EPSG %2 (the first at %3 %4 %5)")
                   .arg(m_unconverted)
                   .arg(outputCoordsEPSG)
                   .arg(text(m_firstUnconverted[0]), text(m_firstUnconverted[1]), text(m_firstUnconverted[2]));
    }
    why << m_leftOutWhy;
    return why.join(QStringLiteral("; "));
}

void writeWorker::reportOutputDone(qint64 points, const QString& name, const QStringList& inputs)
{
    // These totals and names are what the caller judges the run by, so this belongs after the
    // output is complete.
    ++m_outputsWritten;
    m_outputsDone << name;
    m_pointsWritten += points;
    if (m_leftOutPoints > 0)
        qWarning().noquote() << QStringLiteral("WARNING: %1: %2 are left out, and the output is written without "
                                               "them: %3")
                                    .arg(name, leftOutCount(), leftOutReasons());
    // The values the output holds otherwise than its inputs do, each kind once.
    QStringList changed = m_changeNotes;
    const QStringList kept = keptFields();
    for (int k = 0; k < CCPoint::kChangeKinds; ++k) {
        const qint64 count = m_changed[std::size_t(k)];
        const QString& field = changedFields()[std::size_t(k)];
        // A change to a field that this output does not keep is not said here, since the whole
        // field is named among those left out below.
        if (count > 0 && (field.isEmpty() || kept.contains(field)))
            changed << ReadChanges::recordChangeText(CCPoint::Changed(1u << k), count, m_taken);
    }
    if (!changed.isEmpty())
        qWarning().noquote() << QStringLiteral("WARNING: %1: values are changed as the output holds them: %2")
                                    .arg(name, changed.join(QStringLiteral("; ")));
    // Said once per output written: a surveyor must know what the copy does not hold.
    QStringList leftOut;
    // An input that was not opened has no entry in the table; value() then gives an empty list and
    // the input is not mentioned.
    for (const QString& input : inputs)
        if (const QStringList fields = m_leftOut.value(input); !fields.isEmpty())
            leftOut << QStringLiteral("%1 (%2)").arg(input, fields.join(QStringLiteral(", ")));
    leftOut.removeDuplicates();
    if (!leftOut.isEmpty())
        qWarning().noquote() << QStringLiteral("WARNING: %1: %2; these fields of the inputs are left out: %3")
                                    .arg(name, outputHolds(), leftOut.join(QStringLiteral("; ")));
}

bool writeWorker::keepOutput(const QString& name, qint64 points, bool allInputsRead)
{
    // The order decides which reason is given. If all 5 points taken failed the change of system,
    // 5 * 100 is above 5 and the output is refused as an error, before the milder test for no
    // points.
    if (!allInputsRead) {
        reportError(name, notReadRefusal(name));
        return false;
    }
    if (const QString refused = tooManyLeftOut(name); !refused.isEmpty()) {
        reportError(name, refused);
        return false;
    }
    // Reached with no points when, for instance, the class filter passed none: 0 left out of 0
    // counts as few. This is a warning and leaves m_failed as it is.
    if (points == 0) {
        qWarning().noquote() << QStringLiteral("WARNING: %1: not written: no point to write%2").arg(name, earlierKept(name));
        return false;
    }
    return true;
}
