// A classification layout file on any bytes, loaded into the classification dock as the
// user's pick of it loads it: the dock takes what it can, and what it took is written and
// read back unchanged. Loading puts the ranges in the reverse of the file's order (each goes
// on top), and a result class outside the list is saved empty and loaded as class 0: from
// the second save on, saving what was loaded every other time gives the same bytes.
#include "ClassificationDock/ClassOperationDialog.h"
#include "ClassificationDock/IClassificationDockDialogs.h"
#include "support/FuzzInput.h"
#include "support/QtWidgetsFuzzSetup.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

class Answers : public IClassificationDockDialogs {
public:
    void information(const QString&, const QString&) override {}
    std::optional<QString> askLayoutName(const QString&, const QString&) override
    {
        if (names.isEmpty())
            return std::nullopt;
        return names.takeFirst();
    }
    std::optional<QPair<QString, QString>> askRange(const QString&, const QString&, const QString&) override
    {
        return std::nullopt;
    }
    QString saveFileName(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(const QString&, const QString&, const QString&) override { return {}; }
    QStringList names;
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
    static const QString folder = QString::fromStdString(vxfuzz::scratchPath("classlayouts"));
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    {
        QFile f(folder + "/Fuzzed.dat");
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    QStringList classes;
    for (int i = 0; i < 20; ++i)
        classes << QStringLiteral("class %1").arg(i);
    Answers answers;
    ClassOperationDialog dock(nullptr, folder, [&classes] { return classes; }, answers);
    QString previous = QStringLiteral("Fuzzed");
    for (const QString& name : {QStringLiteral("Once"), QStringLiteral("Twice"), QStringLiteral("Thrice"),
                                QStringLiteral("Fourth")}) {
        dock.layoutOverwrite(previous);
        answers.names = {name};
        dock.saveAsSlot();
        previous = name;
    }
    const QByteArray twice = readAll(folder + "/Twice.dat");
    if (twice.isEmpty() || twice != readAll(folder + "/Fourth.dat"))
        std::abort();
    return 0;
}
