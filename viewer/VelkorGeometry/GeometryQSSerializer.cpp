/*
 * Turns geometry into settings keys and back. Vectors, planes and boxes take one key per number,
 * and their readers share readParts, which fills an array in the order of the suffixes given. A
 * matrix is a single bracketed text with its own parser. A missing number becomes 0, while a
 * stored text that is no number turns the whole result into nullopt, so a caller never gets a
 * half-read value.
 */
#include "VelkorGeometry/GeometryQSSerializer.h"

#include "Common/SettingsTable.h"
#include "fileio/NumberText.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <initializer_list>
#include <iterator>

namespace {

// The parts name+suffix into `parts`, in order: a missing one is 0, one that is there and no
// number makes the whole read fail (each such part noted on `qs`).
bool readParts(QSettings& qs, const QString& name, std::initializer_list<const char*> suffixes, double* parts)
{
    // The loop goes on after a bad number, so one read notes each bad part and not just the first.
    bool numbers = true;
    for (const char* suffix : suffixes) {
        const QString key = name + QLatin1String(suffix);
        if (qs.contains(key)) {
            const std::optional<double> number = SettingsIO::realNumber(qs, key);
            numbers = numbers && number.has_value();
            *parts = number.value_or(0);
        }
        // Advances for a missing key too, which keeps each slot tied to its suffix: with only _x
        // and _z stored, _z still lands in parts[2]. The caller's zeros stand in the skipped
        // slots, so the array must come in zeroed.
        ++parts;
    }
    return numbers;
}

} // namespace

void GeometryQSSerializer::writeVector3d(const CVector3d& vec, QString name, QSettings& qs)
{
    qs.setValue(name + QStringLiteral("_x"), vec.m_X);
    qs.setValue(name + QStringLiteral("_y"), vec.m_Y);
    qs.setValue(name + QStringLiteral("_z"), vec.m_Z);
}

std::optional<CVector3d> GeometryQSSerializer::readVector3d(QString name, QSettings& qs)
{
    double parts[3] = {0, 0, 0};
    if (!readParts(qs, name, {"_x", "_y", "_z"}, parts))
        return std::nullopt;
    return CVector3d(parts[0], parts[1], parts[2]);
}

void GeometryQSSerializer::writeCPlane(const CPlane& plane, QString name, QSettings& qs)
{
    writeVector3d(plane.GetNormal(), name + QStringLiteral("_normal"), qs);
    qs.setValue(name + QStringLiteral("_shift"), plane.GetShift());
}

std::optional<CPlane> GeometryQSSerializer::readCPlane(QString name, QSettings& qs)
{
    const std::optional<CVector3d> normal = readVector3d(name + QStringLiteral("_normal"), qs);
    double shift = 0;
    // The normal has been read by now and the shift is read before the normal is tested, so bad
    // numbers in both are noted in one pass.
    if (!readParts(qs, name, {"_shift"}, &shift) || !normal)
        return std::nullopt;
    return CPlane(*normal, shift);
}

void GeometryQSSerializer::writeBBox(const SDoubleBBox& bbox, QString name, QSettings& qs)
{
    qs.setValue(name + QStringLiteral("XMax"), bbox.m_XMax);
    qs.setValue(name + QStringLiteral("XMin"), bbox.m_XMin);
    qs.setValue(name + QStringLiteral("YMax"), bbox.m_YMax);
    qs.setValue(name + QStringLiteral("YMin"), bbox.m_YMin);
    qs.setValue(name + QStringLiteral("ZMax"), bbox.m_ZMax);
    qs.setValue(name + QStringLiteral("ZMin"), bbox.m_ZMin);
}

std::optional<SDoubleBBox> GeometryQSSerializer::readBBox(QString name, QSettings& qs)
{
    double p[6] = {0, 0, 0, 0, 0, 0}; // in the box's own order
    // The suffixes follow the member order of SDoubleBBox, as the aggregate below is filled by
    // position; the order in which writeBBox stores the keys doesn't matter.
    if (!readParts(qs, name, {"XMin", "YMin", "ZMin", "XMax", "YMax", "ZMax"}, p))
        return std::nullopt;
    return SDoubleBBox{p[0], p[1], p[2], p[3], p[4], p[5]};
}

void GeometryQSSerializer::writeMatrix3d(const CMatrix3d& mat, QString name, QSettings& qs)
{
    QStringList elements;
    elements.reserve(16);
    for (double e : mat.m_Matrix)
        elements.append(QString::number(e, 'g', 17));
    qs.setValue(name, QStringLiteral("[") + elements.join(QLatin1Char(',')) + QStringLiteral("]"));
}

std::optional<CMatrix3d> GeometryQSSerializer::readMatrix3d(QString name, QSettings& qs)
{
    CMatrix3d mat;
    // INI files hand back a comma-separated value as a list; rejoin it.
    QString text = SettingsIO::storedText(qs, name).trimmed();
    // A missing key or blank text is no error: it gives sixteen zeros and nothing is noted.
    if (!qs.contains(name) || text.isEmpty()) {
        std::fill(std::begin(mat.m_Matrix), std::end(mat.m_Matrix), 0.0);
        return mat;
    }
    if (!text.startsWith(QLatin1Char('[')) || !text.endsWith(QLatin1Char(']'))) {
        SettingsIO::refuseNumber(qs, name);
        return std::nullopt;
    }
    text.remove(0, 1); // the opening bracket
    bool numbers = true;
    // Each pass takes one element off the front. "[1,2]" enters as "1,2]": the first pass takes
    // "1" and leaves "2]", the second finds no comma, drops the bracket and takes "2", and the
    // other fourteen find an empty text and become 0.
    for (double& element : mat.m_Matrix) {
        const qsizetype comma = text.indexOf(QLatin1Char(','));
        QString taken;
        if (comma < 0) {
            text.chop(1); // the closing bracket
            taken = text;
            text.clear();
        } else {
            taken = text.left(comma);
            text.remove(0, comma + 1);
        }
        // The elements a shorter text lacks are 0; one that is there is a number or nothing.
        if (taken.isEmpty() && text.isEmpty() && comma < 0) {
            element = 0;
            continue;
        }
        // An empty element before a comma, as in "[1,,2]", comes here to be parsed and is not
        // counted as absent.
        const std::optional<double> number = NumberText::realNumber(taken.toStdString());
        numbers = numbers && number.has_value();
        element = number.value_or(0);
    }
    if (!numbers) {
        SettingsIO::refuseNumber(qs, name);
        return std::nullopt;
    }
    return mat;
}
