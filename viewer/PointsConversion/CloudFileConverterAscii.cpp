// The text path of the conversion job: one point a line, the columns named by a .fmt file or
// guessed from the first line; its checks before the pass, then the pass of every format over
// the file's lines.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/detail/AsciiPointSource.h"

#include "Common/RegularFile.h"
#include "Common/TextColumnHeader.h"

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
    RegularFile fmt(f + ".fmt");
    const bool haveFmt = fmt.exists();
    if (haveFmt) {
        // The layout file beside the cloud is an outside file too: a pipe in its place is
        // named, never waited on, and the cloud is not read by a layout it does not give.
        if (!fmt.open(QIODevice::ReadOnly | QIODevice::Text)) {
            emit error(fmt.problemText());
            return;
        }
        QString line = QString::fromLocal8Bit(fmt.readLine(AsciiLayout::kMaxLineBytes + 1)).trimmed();
        // A byte-order mark, as some editors save the file, is no placeholder column.
        if (line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (!line.isEmpty())
            layoutString = line;
    }
    // The first data line: its column count gives the layout without a .fmt file, and a line
    // of column names is no point whatever the layout.
    QStringList names;
    // A .pts file's first line is its point count when it is one whole number, and no point;
    // any other first line (as the converter writes .pts files, one point a line) is read
    // like the others.
    bool countLine = false;
    {
        RegularFile source(f);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            emit error(source.problemText());
            return;
        }
        SAsciiLineReader reader(source);
        bool read = reader.next();
        if (read && isPts) {
            AsciiLayout::Tokens tokens;
            countLine = !reader.tooLong
                        && TextPointLine::isCountLine(tokens, AsciiLayout::tokenize(reader.buffer, reader.length, tokens));
            if (countLine)
                read = reader.next();
        }
        if (!read && !haveFmt) {
            emit error(tr("Unable to read file: ") + f);
            emit deleteCloudRequested(f);
            return;
        }
        if (read && !haveFmt) {
            AsciiLayout::Tokens tokens;
            firstLineColumns = AsciiLayout::tokenize(reader.buffer, reader.length, tokens);
            layoutString = AsciiLayout::layoutForColumns(firstLineColumns);
            fromFirstLine = true;
        }
        if (read && !countLine)
            names = AsciiLayout::headerNames(reader.buffer, reader.length);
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
    // The columns are read by the layout whatever the names say: names that put X, Y or Z
    // elsewhere would give wrong coordinates, and the cloud is not converted (it stays listed,
    // its entry saying why).
    const QString howRead = haveFmt ? tr("by the layout %1 of %2").arg(layoutString, QFileInfo(fmt.fileName()).fileName())
                                    : tr("by the layout %1, from the first line's %2 columns")
                                          .arg(layoutString)
                                          .arg(firstLineColumns);
    const TextColumnHeader::Verdict verdict =
        TextColumnHeader::judge(names, {layout.index[0], layout.index[1], layout.index[2]}, howRead);
    if (!verdict.refusal.isEmpty()) {
        emit error(tr("Unable to convert %1: %2").arg(f, verdict.refusal));
        return;
    }
    if (!verdict.notice.isEmpty())
        emit publishPossibilityPointCloudError(tr("%1: %2").arg(QFileInfo(f).fileName(), verdict.notice), mlWarning);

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

    AsciiPointSource source(f, layout, countLine || !names.isEmpty());
    if (!source.open()) {
        emit error(source.openProblemText());
        return;
    }
    source.analyse();
    emit progressChanged(QString("[%1%]").arg(0), f);
    convertPoints(source);
}
