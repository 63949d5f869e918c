/*
 * Stores a struct of geometry through a SettingsTable with a codec for each member and checks the
 * result against GeometryQSSerializer. viewTable() ties the members to their keys, and both tests
 * use it on an INI file in a temporary directory. One writes, reopens and reads back by both
 * routes; the other reads settings that hold only some of the keys.
 */
#include "VelkorGeometry/GeometrySettingsCodecs.h"

#include "Common/SettingsTable.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

struct View {
    CVector3d eye;
    CPlane clip;
    CMatrix3d model;
    SDoubleBBox box;
};

CMatrix3d scaled(double f)
{
    CMatrix3d m;
    for (double& e : m.m_Matrix)
        e *= f;
    m.m_Matrix[12] = 1.5;
    return m;
}

const SettingsTable<View>& viewTable()
{
    static const SettingsTable<View> table("View", {
        SettingsField("eye", &View::eye)
            .whenAbsent(CVector3d(0, 0, 100))
            .storedBy<Vector3dSettingsCodec>(),
        SettingsField("clip", &View::clip).storedBy<PlaneSettingsCodec>(),
        SettingsField("model", &View::model).whenAbsent(scaled(2)).storedBy<Matrix3dSettingsCodec>(),
        SettingsField("box", &View::box).storedBy<BBoxSettingsCodec>(),
    });
    return table;
}

bool sameMatrix(const CMatrix3d& a, const CMatrix3d& b)
{
    return std::equal(std::begin(a.m_Matrix), std::end(a.m_Matrix), std::begin(b.m_Matrix));
}

} // namespace

TEST(GeometrySettingsCodecs, TableKeepsGeometryUnderTheSerialisersKeys)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("view.ini");
    View v;
    v.eye = CVector3d(1.5, -2.25, 300);
    v.clip = CPlane(CVector3d(0, 2, 0), 4.5); // kept unnormalised
    v.model = scaled(3);
    v.box = SDoubleBBox{1, 2, 3, 4, 5, 6};
    {
        // This object is destroyed at the end of the scope, which saves the values before the file
        // is opened again.
        QSettings qs(path, QSettings::IniFormat);
        viewTable().write(v, qs);
    }
    QSettings qs(path, QSettings::IniFormat);
    qs.beginGroup("View");
    EXPECT_EQ(GeometryQSSerializer::readVector3d("eye", qs), v.eye);
    EXPECT_EQ(GeometryQSSerializer::readCPlane("clip", qs), v.clip);
    EXPECT_EQ(qs.value("boxZMax").toDouble(), 6.0);
    // The table enters the View group itself, so the group opened by hand has to be closed first.
    qs.endGroup();

    View back;
    viewTable().read(back, qs);
    EXPECT_EQ(back.eye, v.eye);
    EXPECT_EQ(back.clip, v.clip);
    EXPECT_TRUE(sameMatrix(back.model, v.model));
    EXPECT_EQ(back.box.m_XMin, 1.0);
    EXPECT_EQ(back.box.m_ZMax, 6.0);
}

TEST(GeometrySettingsCodecs, MissingGeometryTakesTheAbsentValuePartialReadsZeros)
{
    QTemporaryDir tmp;
    QSettings qs(tmp.filePath("view.ini"), QSettings::IniFormat);
    qs.setValue("View/clip_shift", 7.0); // a plane with its normal missing
    qs.setValue("View/boxXMax", 9.0);
    View v;
    // One box key is enough for the whole box to be read: this 5 gives way to 0.
    v.box.m_YMin = 5;
    viewTable().read(v, qs);
    EXPECT_EQ(v.eye, CVector3d(0, 0, 100));
    EXPECT_TRUE(sameMatrix(v.model, scaled(2)));
    EXPECT_EQ(v.clip, CPlane(CVector3d(0, 0, 0), 7.0));
    EXPECT_EQ(v.box.m_XMax, 9.0);
    EXPECT_EQ(v.box.m_YMin, 0.0);
}
