// The sheet layouts file (docLayouts.xml) on any bytes, read as a project's document panel
// reads it: every layout listed is applied; a file the reader refuses is moved aside, never
// lost; and a layout saved afterwards is in the file the next reader lists.
#include "ProjectManager/DocumentInspectorsManager.h"
#include "support/FuzzInput.h"
#include "support/QtWidgetsFuzzSetup.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

class Answers : public IDocumentLayoutDialogs {
public:
    void information(const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return true; }
    QString askLayoutName() override { return QStringLiteral("FuzzSaved"); }
};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQtWidgets();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString home = QString::fromStdString(vxfuzz::scratchPath("layouts"));
    QDir().mkpath(home);
    const QString file = home + "/docLayouts.xml";
    QFile::remove(file + ".bad");
    const QByteArray input(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile f(file);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(input);
    }
    Answers answers;
    {
        DocumentInspectorsManager manager(nullptr, home, answers, nullptr, nullptr);
        // A file the reader refused is kept aside, byte for byte.
        if (QFile::exists(file + ".bad") && readAll(file + ".bad") != input)
            std::abort();
        DocumentInspector& inspector = manager.documentInspector;
        const QStringList entries = inspector.layoutEntries();
        const qsizetype layouts = entries.indexOf(QStringLiteral("--"));
        for (qsizetype i = 1; i < layouts; ++i)
            inspector.chooseLayoutEntry(int(i));
        inspector.chooseLayoutEntry(int(entries.indexOf(QStringLiteral("Save as.."))));
    }
    DocumentInspectorsManager next(nullptr, home, answers, nullptr, nullptr);
    if (!next.getDocLayoutsListFromFile().contains(QStringLiteral("FuzzSaved")))
        std::abort();
    return 0;
}
