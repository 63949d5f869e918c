// Every text of a box or a prompt is shown as it stands: an image tag naming a pipe, in the
// main text, the informative text or a prompt's label, is never laid out as an image (Qt
// would open the pipe on the GUI thread and wait there for a writer).
#include "Widgets/PlainMessageBox.h"

#include "Common/LocalPath.h"
#include "support/MadeLocale.h"
#include "support/ModalWatch.h"
#include "support/PipeReaders.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

namespace {

// The readers that open `path` while `run` runs.
int readersWhile(const QString& path, const std::function<void()>& run)
{
    const PipeReaders watch(path);
    run();
    return watch.readers();
}

} // namespace

TEST(PlainMessageBox, AnImageTagInAnyTextIsShownAsItStandsAndOpensNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath("pipe");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString tag = "<img src='" + pipe + "'> cannot be opened";
    const struct {
        const char* name;
        std::function<void()> show;
    } cases[] = {
        {"text", [&] { PlainMessageBox::run(nullptr, QMessageBox::Warning, "title", tag); }},
        {"informative text",
         [&] { PlainMessageBox::run(nullptr, QMessageBox::NoIcon, "", "Error message", QMessageBox::Ok,
                                    QMessageBox::NoButton, tag); }},
        {"question", [&] {
             PlainMessageBox::run(nullptr, QMessageBox::Question, "", tag, QMessageBox::Yes | QMessageBox::No,
                                  QMessageBox::No, tag);
         }},
        {"prompt label", [&] { askPlainText(nullptr, "title", tag); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool named = false;
        ModalWatch poll(QStringLiteral("the box, looked at and closed"), [&](QWidget* front) {
            auto* dialog = qobject_cast<QDialog*>(front);
            if (!dialog)
                return;
            dialog->repaint();
            for (QLabel* label : dialog->findChildren<QLabel*>())
                named = named || (label->text() == tag && label->textFormat() == Qt::PlainText);
            dialog->reject();
        }, 60000, 20);
        EXPECT_EQ(readersWhile(pipe, c.show), 0) << "the pipe was opened";
        poll.stop();
        EXPECT_TRUE(named) << "no plain label showed the text as it stands";
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A file name the desktop gave in its own 8-bit encoding (its bytes kept by LocalPath) is
// said in that encoding in every text of a box, never as the characters that keep its bytes.
TEST(PlainMessageBox, ANameInTheDesktopsEightBitEncodingIsShownReadably)
{
    VX_ON_DESKTOP_OR_SKIP("de_DE.ISO-8859-1");
    const QString name = LocalPath::fromBytes("/d/\xd6l\xe7\xfcm/ma\xdf.las");
    const QString readable = QString::fromUtf8("/d/\u00d6l\u00e7\u00fcm/ma\u00df.las");
    PlainMessageBox box(nullptr, QMessageBox::Warning, "Cannot open " + name, name + ": no such file");
    box.setInformativeText("Looked at " + name);
    EXPECT_EQ(box.windowTitle(), "Cannot open " + readable);
    EXPECT_EQ(box.text(), readable + ": no such file");
    EXPECT_EQ(box.informativeText(), "Looked at " + readable);
}
