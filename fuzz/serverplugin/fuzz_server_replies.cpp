// What the data server and its downloads hand the plug-in and the viewer, on any bytes; the
// first byte chooses which: a reply's text (decoded, split into the lists the client reads,
// the file URLs it may fetch), a project box reply, a downloaded point file (read into
// points), a download's ".prehdr" list, and a downloaded cube with its summary and class list
// merged into a cache of the viewer (the rest split at the first two "|||").
#include "PointsInternal/CacheMerger.h"
#include "PointsInternal/ServerDownloadList.h"
#include "Common/TempFilePool.h"
#include "serverplugin/DataReader.h"
#include "serverplugin/ServerLineProtocol.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QDir>

#include <exception>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

namespace {

void replyText(const QByteArray& bytes)
{
    const QString reply = ServerLineProtocol::decode(bytes);
    const QStringList hosts{QStringLiteral("data.example"), QStringLiteral("127.0.0.1")};
    for (const QChar separator : {QChar(';'), QChar(':'), QChar('\n')}) {
        const QStringList parts = reply.split(separator);
        (void)ServerLineProtocol::acceptedFileUrls(hosts, 5555, parts, [](const QString&) {});
        for (const QString& part : parts)
            (void)part.section(':', 0, 0).toULongLong();
    }
    (void)ServerLineProtocol::isPlainParameter(reply);
}

void mergeDownload(const QByteArray& bytes)
{
    static const QString root = QString::fromStdString(vxfuzz::scratchPath("cache"));
    const QList<QByteArray> parts = bytes.split('|');
    // cube|||box|||classList: split() leaves two empty parts between each.
    const QByteArray cube = parts.value(0);
    const QByteArray box = parts.value(3);
    const QByteArray classes = parts.value(6);
    const QString folder = root + "/VexalServerCache/Downloaded/srv0/";
    QDir().mkpath(folder);
    const auto put = [&](const QString& name, const QByteArray& content) {
        QFile f(folder + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
    };
    put("srv0data_0_0_0.cache", cube);
    put("srv0data.box", box);
    put("srv0data.classList", classes);
    CacheMerger merger(root);
    (void)merger.merge({"srv0data_0_0_0.cache", "../escape_1_1_1.cache"}, "targ1234", true);
    TempFilePool::getInstance().closeAll();
    QDir(root + "/VexalServerCache/Temp").removeRecursively();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    try {
        switch (data[0] % 5) {
        case 0: replyText(bytes); break;
        case 1: (void)ServerLineProtocol::parseBox(ServerLineProtocol::decode(bytes)); break;
        case 2: {
            const std::string& path = vxfuzz::writeInput(data + 1, size - 1, "points.bin");
            vexalPP_VexalServer_DataReaderWorker worker;
            QString error;
            std::unique_ptr<cPointProvider_TarselResponse> points(worker.readFile(QString::fromStdString(path), &error));
            break;
        }
        case 3: (void)ServerDownloadList::read(QString::fromStdString(vxfuzz::writeInput(data + 1, size - 1, "d.prehdr")));
            break;
        case 4: mergeDownload(bytes); break;
        }
    } catch (const std::exception&) {
    }
    return 0;
}
