// The text path of the conversion job: one point a line, the columns named by a .fmt file or
// guessed from the first line; its checks before the pass, then the pass of every format over
// the file's lines.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/detail/AsciiPointSource.h"

#include "Common/RegularFile.h"

#include <QFile>
#include <QFileInfo>

void CloudFileConverter::processASCIIFormat()
{
    const QString& f = m_fileToConvert;
    if (f.isEmpty()) {
        emit error(tr("No filename specified"));
        emit deleteCloudRequested(f);
        return;
    }
    const bool isPts = QFileInfo(f).suffix().compare("pts", Qt::CaseInsensitive) == 0;
    const QString xyzMessage = tr("Loading of ASCII files requires minimum XYZ (three coordinates) data fields");

    // Layout: the .fmt file's first line, else the first data line's column count.
    QString layoutString = "XYZ";
    bool fromFirstLine = false;
    int firstLineColumns = 0;
    bool headerLine = false;
    RegularFile fmt(f + ".fmt");
    if (fmt.exists()) {
        // The layout file beside the cloud is an outside file too: a pipe in its place is
        // named, never waited on, and the cloud is not read by a layout it does not give.
        if (!fmt.open(QIODevice::ReadOnly | QIODevice::Text)) {
            emit error(fmt.problemText());
            return;
        }
        const QString line = QString::fromLocal8Bit(fmt.readLine(AsciiLayout::kMaxLineBytes + 1)).trimmed();
        if (!line.isEmpty())
            layoutString = line;
    } else {
        RegularFile source(f);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            emit error(source.problemText());
            return;
        }
        SAsciiLineReader reader(source);
        if ((isPts && !reader.next()) || !reader.next()) {
            emit error(tr("Unable to read file: ") + f);
            emit deleteCloudRequested(f);
            return;
        }
        AsciiLayout::Tokens tokens;
        firstLineColumns = AsciiLayout::tokenize(reader.buffer, reader.length, tokens);
        layoutString = AsciiLayout::layoutForColumns(firstLineColumns);
        fromFirstLine = true;
        // A first line of column names is no point. The columns are still read by their
        // position; names in another order than x, y, z first are said, not silently ignored.
        const QStringList names = isPts ? QStringList() : AsciiLayout::headerNames(reader.buffer, reader.length);
        headerLine = !names.isEmpty();
        if (names.size() >= 3
            && (names.at(0).compare("x", Qt::CaseInsensitive) != 0 || names.at(1).compare("y", Qt::CaseInsensitive) != 0
                || names.at(2).compare("z", Qt::CaseInsensitive) != 0))
            emit publishPossibilityPointCloudError(
                tr("The first line of %1 names the columns %2, but the columns are read by their position (%3)")
                    .arg(QFileInfo(f).fileName(), names.join(", "), layoutString),
                mlWarning);
    }
    AsciiLayout layout;
    const int letters = layout.resolvePositionsByString(layoutString);
    if (fromFirstLine && firstLineColumns < 3) {
        emit deleteCloudRequested(f);
        emit error(xyzMessage);
        return;
    }
    if (letters == 0) {
        emit error(xyzMessage);
        return;
    }

    if (QFileInfo(m_internalNameHdr).isFile()) {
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

    AsciiPointSource source(f, layout, isPts || headerLine);
    if (!source.open()) {
        emit error(source.openProblemText());
        return;
    }
    source.analyse();
    emit progressChanged(QString("[%1%]").arg(0), f);
    convertPoints(source);
}
