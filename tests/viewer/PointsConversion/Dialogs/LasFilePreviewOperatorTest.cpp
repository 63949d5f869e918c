// What the open dialog's pane shows for ASCII, LAS/LAZ and download-list files, and the dialog
// around it.
#include "PointsConversion/Dialogs/FileDialogWithPreview.h"
#include "PointsConversion/Dialogs/LasFilePreviewOperator.h"

#include "las/LasWriter.h"
#include "support/HostileFiles.h"

#include <QDataStream>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

// Puts the given bytes into a file of the test's own temporary folder and returns its path, which
// the tests pass on to the preview. An existing file of that name is cut to nothing first. The
// QFile closes as the function returns, so a reader opening the path afterwards finds every byte
// written out.
QString write(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Drops the lines about the file itself, which end at the first blank line, that is two breaks in
// a row. Only that first pair is a cut: later ones stay in the result. A text without such a pair
// gives an empty string, so comparing with expected lines then fails.
QString bodyAfterCommonLines(const QString& text)
{
    return text.section("<br/><br/>", 1);
}

} // namespace

TEST(LasFilePreview, SizesInUnitsOf1024)
{
    struct Case { quint64 bytes; const char* text; };
    // A size moves to the next unit only above 1024, not at it: 1048576 bytes are still 1024KB,
    // one byte more is 1MB. Halves go up, as 1536 / 1024 = 1.5 shows as 2KB.
    for (const Case& c : {Case{500, "500B"}, Case{1536, "2KB"}, Case{1048576, "1024KB"}, Case{1048577, "1MB"},
                          Case{quint64(1) << 40, "1024GB"}, Case{quint64(3) << 40, "3TB"}})
        EXPECT_EQ(LasFilePreviewOperator::convertByteToPrefix(c.bytes), c.text) << c.bytes;
}

TEST(LasFilePreview, AsciiLinesAsLabelledNumbersByTheirCountOfColumns)
{
    QTemporaryDir dir;
    LasFilePreviewOperator preview;
    // Commas, spaces and tabs separate fields alike, even within one file. The line with two
    // fields cannot be a point and is shown unlabelled between its neighbours.
    const QString three = write(dir, "a.txt", "1.5,2.5,3.5\n4 5\n7\t8\t9\n");
    const QString text = preview.print(three);
    EXPECT_TRUE(text.startsWith("File Name:\ta.txt<br/>"));
    EXPECT_TRUE(text.contains("File type:\ttxt<br/><br/>"));
    EXPECT_EQ(bodyAfterCommonLines(text), "X= 1.50 Y= 2.50 Z= 3.50<br/>4 5<br/>X= 7.00 Y= 8.00 Z= 9.00<br/>");

    // As the conversion reads them: a byte-order mark is no part of the first field, and a line
    // whose field is no number is shown as it stands, never with a 0.
    const QString marked = write(dir, "m.txt", "\xEF\xBB\xBF" "1.5,2.5,3.5\n4 5 NA\n");
    EXPECT_EQ(bodyAfterCommonLines(preview.print(marked)), "X= 1.50 Y= 2.50 Z= 3.50<br/>4 5 NA<br/>");

    // The count of columns decides how many are read. With four, the word in the last one makes
    // the whole line plain text, escaped for the pane. With five, only x, y and z are read, so the
    // same word does no harm. With nine, eight values get labels and the ninth is not shown.
    const QString four = write(dir, "b.xyz", "1 2 3 <b>\n1 2 3 4 <b>\n1 2 3 4 5 6 7 8 9\n");
    EXPECT_EQ(bodyAfterCommonLines(preview.print(four)),
              "1 2 3 &lt;b&gt;<br/>X= 1.00 Y= 2.00 Z= 3.00<br/>"
              "X= 1.00 Y= 2.00 Z= 3.00 I= 4.00 R= 5.00 G= 6.00 B= 7.00 C= 8.00<br/>");

    QByteArray many;
    for (int i = 0; i < 12; ++i)
        many += "1 2 3 4 5 6 7\n";
    const QString seven = write(dir, "c.pts", many);
    // Twelve lines go in and eight come out: the pane shows the head of a file, one break to a
    // line. The breaks of the common lines are cut off before counting.
    EXPECT_EQ(bodyAfterCommonLines(preview.print(seven)).count("<br/>"), 8);
    EXPECT_TRUE(preview.print(seven).contains("X= 1.00 Y= 2.00 Z= 3.00 I= 4.00 R= 5.00 G= 6.00 B= 7.00"));
}

// The preview reads as the conversion does: lines ended by carriage returns alone, the layout
// file beside the cloud, a .pts count line, a count line before the points of a .txt.
TEST(LasFilePreview, AsciiLinesAsTheConversionReadsThem)
{
    QTemporaryDir dir;
    LasFilePreviewOperator preview;
    EXPECT_EQ(bodyAfterCommonLines(preview.print(write(dir, "cr.txt", "1 2 3\r4 5 6\r7 8 9\r"))),
              "X= 1.00 Y= 2.00 Z= 3.00<br/>X= 4.00 Y= 5.00 Z= 6.00<br/>X= 7.00 Y= 8.00 Z= 9.00<br/>");

    const QString laidOut = write(dir, "f.xyz", "1 2 9 4\n");
    // The layout file carries the cloud's full name plus its own suffix and has to exist before
    // the cloud is printed. Its dash skips the third column, so Z is 4 and not 9.
    write(dir, "f.xyz.fmt", "XY-Z\n");
    EXPECT_EQ(bodyAfterCommonLines(preview.print(laidOut)), "X= 1.00 Y= 2.00 Z= 4.00<br/>");

    // The suffix counts in capitals too. The count line leaves no trace here, unlike in the .txt
    // below, and a negative intensity keeps its sign.
    EXPECT_EQ(bodyAfterCommonLines(preview.print(write(dir, "s.PTS", "2\r\n1 2 3 -8 10 20 30\r\n4 5 6 7 1 2 3\r\n"))),
              "X= 1.00 Y= 2.00 Z= 3.00 I= -8.00 R= 10.00 G= 20.00 B= 30.00<br/>"
              "X= 4.00 Y= 5.00 Z= 6.00 I= 7.00 R= 1.00 G= 2.00 B= 3.00<br/>");

    EXPECT_EQ(bodyAfterCommonLines(preview.print(write(dir, "n.txt", "3\n1 2 3\n"))),
              "1 line(s) before the first point passed over as no point (a count, a title): a comment, fewer than 3 values, or a word where x, y and z are read (the first, line 1: "
              "&quot;3&quot;)<br/>X= 1.00 Y= 2.00 Z= 3.00<br/>");
    // With no point anywhere the pane gives the reason instead of the lines. A short line is shown
    // as it stands only beside real points, as in a.txt above.
    EXPECT_EQ(bodyAfterCommonLines(preview.print(write(dir, "two.txt", "1 2\n"))),
              "no line holds 3 values (x, y and z); 1 line(s) hold fewer<br/>");
}

TEST(LasFilePreview, FileNamesAreEscapedAndUnknownPathsGiveNothing)
{
    QTemporaryDir dir;
    LasFilePreviewOperator preview;
    const QString odd = write(dir, "<i>x&y.txt", "1 2 3\n");
    EXPECT_TRUE(preview.print(odd).startsWith("File Name:\t&lt;i&gt;x&amp;y.txt<br/>"));
    EXPECT_EQ(preview.print(dir.path()), "");
    // The last suffix decides: a layout file is no cloud, although .txt is part of its name.
    EXPECT_EQ(preview.print(write(dir, "a.txt.fmt", "XYZ\n")), "");
    // The suffix in any case, as the file is opened: a broken LAS says why.
    EXPECT_NE(preview.print(write(dir, "A.LAS", "x")), "");
    EXPECT_EQ(preview.print(dir.filePath("missing.txt")), "Error open file");
}

// The pane follows the entry under the pointer on the GUI thread: a pipe named as a cloud or a
// download list must not hold it in the pipe's open (after 20 s the watchdog opens them, so
// that a pane that waits ends and the test fails).
TEST(LasFilePreview, APipeNamedAsACloudDoesNotHoldThePane)
{
    QTemporaryDir dir;
    LasFilePreviewOperator preview;
    const QStringList pipes = {dir.filePath("a.txt"), dir.filePath("b.las"), dir.filePath("c.prehdr")};
    for (const QString& pipe : pipes)
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe to read normally blocks until someone opens it to write. The watchdog is set
    // up once the pipes exist and before the first print, and is asked only after the last one, so
    // it covers all three.
    const vxtest::PipeWatchdog watchdog(pipes);
    EXPECT_EQ(preview.print(pipes[0]), "Error open file");
    EXPECT_EQ(preview.print(pipes[1]), "Unable to open file: " + pipes[1]);
    EXPECT_FALSE(preview.print(pipes[2]).contains("Files"));
    EXPECT_FALSE(watchdog.fired()) << "the pane waited in the open of a pipe";
    for (const QString& pipe : pipes) {
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
    }
}

TEST(LasFilePreview, LasHeaderWithItsSixtyFourBitCount)
{
    QTemporaryDir dir;
    LasHeader h;
    h.versionMinor = 4;
    h.headerSize = LasHeader::kSize14;
    // Point data would start right after the header, so there are no records between them that
    // could name a coordinate system; hence the Unknown lines expected below.
    h.offsetToPointData = LasHeader::kSize14;
    h.pointDataFormatByte = 6;
    h.pointDataRecordLength = 30;
    h.creationYear = 2021;
    // Day 32 of the year is one past January's 31 days: February 1.
    h.creationDayOfYear = 32;
    h.setSystemIdentifier("<scanner>");
    h.minX = 512000.25;
    // Above 4294967295, the most a 32-bit count can hold, so the right total can only come from
    // the 64-bit field.
    h.pointCount64 = 5000000000ull;
    const std::vector<std::uint8_t> bytes = h.serialize();
    const QString path = write(dir, "big.las", QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
    const QString text = LasFilePreviewOperator().print(path);
    EXPECT_TRUE(text.contains("Total Points:\t5 000 000 000<br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Las Version:\t1.4<br/>"));
    EXPECT_TRUE(text.contains("File Creation Date:\tMonday, February 1, 2021<br/>"));
    EXPECT_TRUE(text.contains("System Identifier:\t&lt;scanner&gt;<br/>"));
    EXPECT_TRUE(text.contains("Min X:\t512 000.25<br/>"));
    EXPECT_TRUE(text.contains("Pre-point RGB:\t NO<br/>"));
    EXPECT_TRUE(text.contains("Pre-point Time:\t YES<br/><br/>"));
    EXPECT_TRUE(text.contains("Coordinate Systems:\t Unknown<br/>Geographic Citation:\t Unknown<br/>Unit:\t Unknown<br/>"));
}

TEST(LasFilePreview, FormatsAndAnUnknownCreationDate)
{
    QTemporaryDir dir;
    // Format 0 is the bare 20-byte record; format 3 adds 8 bytes of time and 6 of colour, 34 in
    // all. Both answers therefore change together.
    for (int format : {0, 3}) {
        LasHeader h;
        h.pointDataFormatByte = std::uint8_t(format);
        h.pointDataRecordLength = format == 0 ? 20 : 34;
        const std::vector<std::uint8_t> bytes = h.serialize();
        const QString path = write(dir, QString("f%1.las").arg(format),
                                   QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())));
        const QString text = LasFilePreviewOperator().print(path);
        const QString yesNo = format == 3 ? "YES" : "NO";
        EXPECT_TRUE(text.contains("Pre-point RGB:\t " + yesNo)) << format;
        EXPECT_TRUE(text.contains("Pre-point Time:\t " + yesNo)) << format;
        // No creation date was set in this header. The expected text has a space after the colon,
        // where a known date follows a tab.
        EXPECT_TRUE(text.contains("File Creation Date: Unknown<br/>"));
    }
    const QString broken = write(dir, "broken.las", "NOTLAS and more bytes than that");
    EXPECT_FALSE(LasFilePreviewOperator().print(broken).contains("Total Points"));
}

TEST(LasFilePreview, DownloadListCountsItsFilesAndSurvivesALyingCount)
{
    QTemporaryDir dir;
    QByteArray list;
    {
        QDataStream out(&list, QIODevice::WriteOnly);
        // The version fixes the byte layout of the list and must be set before anything is
        // streamed.
        out.setVersion(QDataStream::Qt_4_8);
        out << QStringList{"a.bin", "b.bin", "c.bin"};
    }
    const QString text = LasFilePreviewOperator().print(write(dir, "d.prehdr", list));
    EXPECT_TRUE(text.contains("File type:\tVexal Server Download Header<br/><br/>"));
    EXPECT_TRUE(text.endsWith("Data subfiles:\t3<br/>"));

    // In this format a list begins with its 32-bit count, here 2147483647, yet only four bytes
    // follow. The count must not be shown, nor trusted for the reading.
    const QString lying = LasFilePreviewOperator().print(write(dir, "e.prehdr", QByteArray::fromHex("7fffffff00000002")));
    EXPECT_FALSE(lying.contains("Data subfiles"));
}

TEST(FileDialogWithPreviewTest, ThePaneFollowsTheCurrentEntry)
{
    QTemporaryDir dir;
    const QString path = write(dir, "a.txt", "1 2 3\n");
    FileDialogWithPreview dialog;
    EXPECT_EQ(dialog.windowTitle(), "Open");
    EXPECT_GE(dialog.minimumHeight(), 500);
    dialog.patchChange(path);
    EXPECT_TRUE(dialog.previewPane()->toPlainText().contains("X= 1.00"));
    // Lines ended by carriage returns alone, as the pane shows them: three points.
    dialog.patchChange(write(dir, "cr.txt", "1 2 3\r4 5 6\r7 8 9\r"));
    EXPECT_TRUE(dialog.previewPane()->toPlainText().contains("X= 1.00 Y= 2.00 Z= 3.00\nX= 4.00 Y= 5.00 Z= 6.00\n"
                                                             "X= 7.00 Y= 8.00 Z= 9.00"))
        << dialog.previewPane()->toPlainText().toStdString();
    // A folder has no preview, so the text of the entry before must go rather than stay.
    dialog.patchChange(dir.path());
    EXPECT_TRUE(dialog.previewPane()->toPlainText().isEmpty());

    struct Fixed : IFilePreview {
        QString print(const QString&) override { return "<b>fixed</b>"; }
    };
    dialog.setOutputStrategy(new Fixed);
    dialog.patchChange(path);
    // The tags are gone from the plain text: the pane renders what the new strategy returns as
    // HTML.
    EXPECT_EQ(dialog.previewPane()->toPlainText(), "fixed");
}
