#include "Histograms/CloudHeaderFacts.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "las/LasReader.h"
#include "fileio/InputFile.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

SCloudHeaderFacts SCloudHeaderFacts::read(const QString& path)
{
    SCloudHeaderFacts facts;
    if (!InputFile::open(LocalPath::toBytes(path).toStdString()).isOpen())
        return facts;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != QLatin1String("las") && suffix != QLatin1String("laz")) {
        facts.kind = Kind::Other;
        return facts;
    }
    try {
        const LasReader reader(LocalPath::toBytes(path).toStdString(), LasReader::Open::HeaderOnly);
        const LasHeader& h = reader.header();
        facts.kind = Kind::Las;
        facts.scaleX = h.scaleX;
        facts.scaleY = h.scaleY;
        facts.scaleZ = h.scaleZ;
        std::array<quint64, 5> returns{};
        for (int r = 1; r <= 5; ++r)
            returns[std::size_t(r - 1)] = h.pointsByReturn(r);
        facts.pointsByReturn = returns;
        const int format = h.pointFormat();
        facts.perPointRgb = format == 2 || format == 3 || format == 5 || format == 7 || format == 8 || format == 10;
        facts.perPointTime = format == 1 || format > 2;
        facts.lasVersion = QStringLiteral("%1.%2").arg(h.versionMajor).arg(h.versionMinor);
        facts.generatingSoftware = QString::fromLocal8Bit(h.generatingSoftwareText().c_str()).trimmed();
    } catch (const std::exception& e) {
        facts = SCloudHeaderFacts();
        facts.kind = Kind::Refused;
        facts.error = userErrorText(e);
    }
    return facts;
}
