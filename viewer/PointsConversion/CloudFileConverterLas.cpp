// The LAS/LAZ path of the conversion job: its checks before the pass, then the pass of every
// format over the file's records.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/detail/LasPointSource.h"

#include "Common/CheckDiskSpace.h"
#include "Common/RegularFile.h"

#include <QFile>
#include <QFileInfo>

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
    if (reuseCache(true))
        return;
    removeStaleCache();

    const std::optional<qint64> freeBytes = CheckDiskSpace::freeBytesAvailable(QFileInfo(m_internalNameXYZ).path());
    if (freeBytes && CheckDiskSpace::isLow(double(*freeBytes), m_settings.lowDiskSpaceGB)) {
        emit publishInsufficientDiscSpace();
        emit stopConversionRequested(f);
        emit deleteCloudRequested(f);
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
        emit deleteCloudRequested(f);
        emit error(tr("%1 holds no points: there is nothing to convert").arg(f));
        return;
    }
    source.analyseColors();
    emit progressChanged(QString("[%1%]").arg(0), f);
    convertPoints(source);
}
