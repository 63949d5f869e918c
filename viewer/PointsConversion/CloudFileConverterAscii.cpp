// The text path of the conversion job: one point a line as every reader of text point files
// takes it (TextPointFile: the columns named by a .fmt file or by the first line's count);
// its checks before the pass, then the pass of every format over the file's lines.
#include "PointsConversion/CloudFileConverter.h"

#include "Common/LocalPath.h"
#include "PointsConversion/detail/AsciiPointSource.h"

#include <QFileInfo>

void CloudFileConverter::processASCIIFormat()
{
    const QString& f = m_fileToConvert;
    if (f.isEmpty()) {
        emit error(tr("No filename specified"));
        return;
    }
    const QString xyzMessage = tr("Loading of ASCII files requires minimum XYZ (three coordinates) data fields");

    auto file = std::make_unique<TextPointFile>(f);
    switch (file->open()) {
    case TextPointFile::Opened::Points:
        break;
    case TextPointFile::Opened::CannotOpen:
        emit error(file->errorText());
        return;
    case TextPointFile::Opened::NoPointLine:
        // Said as the converter says it: the file was read, and no line of it is a point.
        emit error(tr("Unable to convert %1: %2").arg(f, file->errorText()));
        return;
    case TextPointFile::Opened::TooFewColumns:
        emit error(xyzMessage);
        return;
    case TextPointFile::Opened::LayoutFile:
        emit error(file->missingLetter() != 0 ? xyzMessage : file->errorText());
        return;
    case TextPointFile::Opened::Refused:
        // Names that put X, Y or Z elsewhere would give wrong coordinates: the cloud is not
        // converted (it stays listed, its entry saying why).
        emit error(tr("Unable to convert %1: %2").arg(f, file->errorText()));
        return;
    }
    if (!file->headerNotice().isEmpty())
        emit publishPossibilityPointCloudError(tr("%1: %2").arg(QFileInfo(f).fileName(), file->headerNotice()),
                                               mlWarning);

    if (LocalPath::isFile(m_internalNameHdr)) {
        if (m_pureCatcheFile) {
            if (cacheIsWhole(false))
                emit converted(f);
            return;
        }
        // ASCII caches are reused on the header copy alone: the .edit marker is not looked at.
        if (reuseCache(false))
            return;
    }
    removeStaleCache();

    AsciiPointSource source(std::move(file));
    source.analyse();
    emit progressChanged(QString("[%1%]").arg(0), f);
    convertPoints(source);
}
