#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>
#include <QStringList>

void GeometryQSSerializer::writeVector3d(const CVector3d& vec, QString name, QSettings& qs)
{
    qs.setValue(name + QStringLiteral("_x"), vec.m_X);
    qs.setValue(name + QStringLiteral("_y"), vec.m_Y);
    qs.setValue(name + QStringLiteral("_z"), vec.m_Z);
}

CVector3d GeometryQSSerializer::readVector3d(QString name, QSettings& qs)
{
    return CVector3d(qs.value(name + QStringLiteral("_x")).toDouble(),
                     qs.value(name + QStringLiteral("_y")).toDouble(),
                     qs.value(name + QStringLiteral("_z")).toDouble());
}

void GeometryQSSerializer::writeCPlane(const CPlane& plane, QString name, QSettings& qs)
{
    writeVector3d(plane.GetNormal(), name + QStringLiteral("_normal"), qs);
    qs.setValue(name + QStringLiteral("_shift"), plane.GetShift());
}

CPlane GeometryQSSerializer::readCPlane(QString name, QSettings& qs)
{
    const CVector3d normal = readVector3d(name + QStringLiteral("_normal"), qs);
    return CPlane(normal, qs.value(name + QStringLiteral("_shift")).toDouble());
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

SDoubleBBox GeometryQSSerializer::readBBox(QString name, QSettings& qs)
{
    SDoubleBBox b;
    b.m_XMax = qs.value(name + QStringLiteral("XMax")).toDouble();
    b.m_XMin = qs.value(name + QStringLiteral("XMin")).toDouble();
    b.m_YMax = qs.value(name + QStringLiteral("YMax")).toDouble();
    b.m_YMin = qs.value(name + QStringLiteral("YMin")).toDouble();
    b.m_ZMax = qs.value(name + QStringLiteral("ZMax")).toDouble();
    b.m_ZMin = qs.value(name + QStringLiteral("ZMin")).toDouble();
    return b;
}

void GeometryQSSerializer::writeMatrix3d(const CMatrix3d& mat, QString name, QSettings& qs)
{
    QStringList elements;
    elements.reserve(16);
    for (double e : mat.m_Matrix)
        elements.append(QString::number(e, 'g', 17));
    qs.setValue(name, QStringLiteral("[") + elements.join(QLatin1Char(',')) + QStringLiteral("]"));
}

CMatrix3d GeometryQSSerializer::readMatrix3d(QString name, QSettings& qs)
{
    CMatrix3d mat;
    // INI files hand back a comma-separated value as a list; rejoin it.
    const QVariant value = qs.value(name);
    QString text = value.typeId() == QMetaType::QStringList
        ? value.toStringList().join(QLatin1Char(','))
        : value.toString();
    text.remove(0, 1); // the opening bracket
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
        element = taken.toDouble(); // 0 when it is not a number
    }
    return mat;
}
