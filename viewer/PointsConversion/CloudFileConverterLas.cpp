// The LAS/LAZ path of the conversion job: its checks before the pass, then the pass of every
// format over the file's records.
#include "PointsConversion/CloudFileConverter.h"

#include "Common/LocalPath.h"
#include "PointsConversion/detail/LasPointSource.h"

#include "Common/CheckDiskSpace.h"
#include "Common/RegularFile.h"
#include "las/LasReader.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {

// What the LAS layer finds of point records the file holds past its header's count, naming
// the file and both counts; empty when the header counts them all, or the file cannot be
// read (its conversion says why).
QString uncountedRecords(const QString& fileName)
{
    try {
        const LasReader reader(LocalPath::toBytes(fileName).toStdString());
        return QString::fromLocal8Bit(reader.uncountedRecordsText().c_str());
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace

void CloudFileConverter::processLASFormat()
{
    const QString& f = m_fileToConvert;
    if (f.isEmpty()) {
        emit error(tr("No filename specified"));
        return;
    }
    emit progressChanged(tr("[starting]"), f);
    if (m_pureCatcheFile) {
        if (cacheIsWhole(false))
            emit converted(f);
        return;
    }
    // Said each time the cloud is opened, from its cache or converted: neither holds the
    // records past the header's count.
    if (const QString uncounted = uncountedRecords(f); !uncounted.isEmpty())
        emit publishPossibilityPointCloudError(uncounted, mlWarning);
    if (reuseCache(true))
        return;
    removeStaleCache();

    const QString folder = QFileInfo(m_internalNameXYZ).path();
    const std::optional<qint64> freeBytes = CheckDiskSpace::freeBytesAvailable(folder);
    if (freeBytes && CheckDiskSpace::isLow(double(*freeBytes), m_settings.lowDiskSpaceGB)) {
        emit publishInsufficientDiscSpace(
            tr("Insufficient space on the device for the cache of %1.\nThe cache folder %2 has %3 MB free; the "
               "setting lowDiskSpaceGB asks for at least %4 GB.\nThe point cloud stays in the project and is "
               "converted when it is opened again with room.")
                .arg(f, folder, QString::number(double(*freeBytes) / (1024.0 * 1024.0), 'f', 1))
                .arg(m_settings.lowDiskSpaceGB));
        return;
    }
    {
        RegularFile probe(f);
        if (!probe.open(QIODevice::ReadOnly)) {
            emit error(probe.problemText());
            return;
        }
    }
    LasPointSource source(f);
    emit progressChanged(tr("Analyzing"), f);
    if (!source.hasPoints()) {
        // A valid file whose header counts no point: nothing is wrong with reading it.
        emit error(tr("%1 holds no points: there is nothing to convert").arg(f));
        return;
    }
    source.analyseColors();
    emit progressChanged(QString("[%1%]").arg(0), f);
    convertPoints(source);
}
