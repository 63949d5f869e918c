/*
 * Checks that a camera written to an INI project file comes back as the same view, and that old,
 * incomplete or damaged files are read in a defined way. The fixture either writes a camera
 * through QSettings or puts raw text in the file, then reads it into a second camera. What the
 * file holds replaces the camera's values, while its pose is replaced only if a matrix stack is
 * stored. The raw texts use the INI form of the keys, with a backslash where QSettings has a
 * slash.
 */
#include "CameraTestSupport.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <memory>

namespace {

using ::testing::HasSubstr;

// A project file the way the renderer writes cameras: view n as element n - 1 of "Cameras".
class CameraProjectFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("project.qvp"));
        m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    }

    // Array index 0 becomes element 1 in the keys, and endArray stores the size. The sync puts the
    // data on disk, so that fileText can read it.
    void write(Camera& camera)
    {
        m_qs->beginWriteArray(QStringLiteral("Cameras"));
        m_qs->setArrayIndex(0);
        camera.writeToSettings(*m_qs);
        m_qs->endArray();
        m_qs->sync();
    }

    void read(Camera& camera)
    {
        // A new QSettings is opened on the path, so text that writeFile put there without going
        // through the first object is read too.
        m_qs = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
        m_qs->beginReadArray(QStringLiteral("Cameras"));
        m_qs->setArrayIndex(0);
        camera.readFromSettings(*m_qs);
        m_qs->endArray();
    }

    void writeFile(const char* text)
    {
        // The file is flushed and closed when f goes out of scope, before a test goes on to read
        // it.
        QFile f(m_path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QString fileText()
    {
        QFile f(m_path);
        // EXPECT is used because the ASSERT macros return without a value and so need a void
        // function.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(f.readAll());
    }

    // Members are destroyed in reverse order, so the settings are closed before the temporary
    // directory is removed. Keep m_dir first.
    QTemporaryDir m_dir;
    QString m_path;
    std::unique_ptr<QSettings> m_qs;
};

TEST_F(CameraProjectFile, KeysOfOneCamera)
{
    Camera c;
    // Puts a second matrix on the stack, so the expected keys include element 2.
    c.edit();
    write(c);
    QStringList keys = m_qs->allKeys();
    keys.sort();
    const QStringList expected = {
        "Cameras/1/calculatedDirectionName",
        "Cameras/1/eyeSeparation",
        "Cameras/1/farPlane",
        "Cameras/1/frustum",
        "Cameras/1/givenDirectionName",
        "Cameras/1/hiResCamera",
        "Cameras/1/horizontalFieldOfView",
        "Cameras/1/isRotationLocked",
        "Cameras/1/isZoomLocked",
        "Cameras/1/matrixStack/1/cameraToGlobalMatrix",
        "Cameras/1/matrixStack/1/hasChanged",
        "Cameras/1/matrixStack/2/cameraToGlobalMatrix",
        "Cameras/1/matrixStack/2/hasChanged",
        "Cameras/1/matrixStack/size",
        "Cameras/1/nearPlane",
        "Cameras/1/projectionType",
        "Cameras/size",
        "Cameras/1/verticalFieldOfView",
    };
    QStringList sortedExpected = expected;
    sortedExpected.sort();
    EXPECT_EQ(keys, sortedExpected);
    EXPECT_EQ(m_qs->value("Cameras/1/projectionType").toInt(), 0);
    EXPECT_EQ(m_qs->value("Cameras/1/givenDirectionName").toString(), "Top");
    // The quotes matter: without them QSettings would split the value at its commas into a list.
    EXPECT_THAT(fileText().toStdString(),
                HasSubstr("cameraToGlobalMatrix=\"[1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1]\""));
}

TEST_F(CameraProjectFile, SavedAndReopenedViewIsTheSameView)
{
    Camera c;
    // Large coordinates with many decimals: the exact comparisons below fail if the matrix is
    // stored with too few digits.
    c.setCamera(CVector3d(12345.6, -654321.987654, 432.1), CVector3d(0.3, 0.8, -0.5),
                CVector3d(0, 0, 1), 37.5);
    c.setProjection(CAMERA_PROJECTION_STEREO);
    c.applyChanges(SDoubleBBox{12000, -654500, 0, 12500, -654000, 500}, 800, 600);
    // The lock has to come after setCamera, which would otherwise keep the old pose. The direction
    // is named last because a slanted frame resets the given name to "Free".
    c.lockRotation(true);
    c.setDirection(CAMERA_DIRECTION_ISOMETRIC);
    write(c);

    Camera r;
    r.modifyStereoSeparation(6); // not stored: stays
    read(r);
    // The stored stack takes the fresh camera's place: a save and an opening add no set.
    ASSERT_EQ(r.getEditDepth(), c.getEditDepth());
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(r.getCameraToGlobal().m_Matrix[i], c.getCameraToGlobal().m_Matrix[i]) << i;
    EXPECT_EQ(r.getOrigin(), CVector3d(12345.6, -654321.987654, 432.1));
    int x1, y1, x2, y2;
    const CVector3d p(12100.25, -654200.5, 17.75);
    c.project(p, 800, 600, x1, y1);
    r.project(p, 800, 600, x2, y2);
    EXPECT_EQ(x1, x2);
    EXPECT_EQ(y1, y2);
    EXPECT_EQ(r.getProjection(), CAMERA_PROJECTION_STEREO);
    EXPECT_EQ(r.getFrustum(), c.getFrustum());
    EXPECT_EQ(r.getVerticalFieldOfView(), c.getVerticalFieldOfView());
    EXPECT_EQ(r.getNearDistance(), c.getNearDistance());
    EXPECT_EQ(r.getFarDistance(), c.getFarDistance());
    EXPECT_EQ(r.getEyeSeparation(), c.getEyeSeparation());
    EXPECT_TRUE(r.getRotationLocked());
    EXPECT_FALSE(r.getZoomLocked());
    EXPECT_EQ(r.getCalculatedDirectionName(), "Free");
    EXPECT_EQ(r.getGivenDirectionName(), "Isometric"); // as stored, not recomputed
    EXPECT_EQ(r.getStereoSeparation(), 6);
    r.hasChanged();
    EXPECT_FALSE(r.hasChanged()); // the stored flag was cleared by applyChanges
}

TEST_F(CameraProjectFile, OlderFilesWithFourDigitMatricesStillOpen)
{
    writeFile("[Cameras]\n1\\frustum=30\n1\\projectionType=0\n"
              "1\\matrixStack\\1\\cameraToGlobalMatrix=\"[1,0,0,0,0,1,0,0,0,0,1,0,1.235e+04,-6.543e+05,432.1,1]\"\n"
              "1\\matrixStack\\size=1\nsize=1\n");
    Camera r;
    read(r);
    // Four digits turn an x of 1.235e+04 into 12350. Elements 12 to 14 of the stored matrix are
    // the position.
    EXPECT_EQ(r.getOrigin(), CVector3d(12350, -654300, 432.1));
    EXPECT_EQ(r.getFrustum(), 30);
}

TEST_F(CameraProjectFile, MissingKeysReadAsZeroFalseOrEmptyAndLeaveTheStack)
{
    writeFile("[Cameras]\n1\\isZoomLocked=true\nsize=1\n");
    Camera r;
    // Gives the camera a pose that differs from the default, to show that a file without a matrix
    // stack leaves it alone.
    r.moveTo(CVector3d(1, 2, 3));
    read(r);
    EXPECT_EQ(r.getFrustum(), 0);
    EXPECT_EQ(r.getNearDistance(), 0);
    EXPECT_EQ(r.getFarDistance(), 0);
    EXPECT_EQ(r.getProjection(), CAMERA_PROJECTION_ORTHO);
    EXPECT_TRUE(r.getZoomLocked());
    EXPECT_EQ(r.getCalculatedDirectionName(), "");
    EXPECT_EQ(r.getEditDepth(), 1);
    EXPECT_EQ(r.getOrigin(), CVector3d(1, 2, 3));
}

TEST_F(CameraProjectFile, UnknownProjectionTypeReadsAsOrthographic)
{
    writeFile("[Cameras]\n1\\projectionType=7\nsize=1\n");
    Camera r;
    // Starts from perspective, so an orthographic result shows that the unknown value was replaced
    // and not just skipped.
    r.setProjection(CAMERA_PROJECTION_PERSPECTIVE);
    read(r);
    EXPECT_EQ(r.getProjection(), CAMERA_PROJECTION_ORTHO);
}

// The stored size claims two billion matrices but the file has one. Reading must stop at the
// elements present and not loop or allocate by the stored number.
TEST_F(CameraProjectFile, StackSizeIsBoundedByTheElementsTheFileHolds)
{
    writeFile("[Cameras]\n"
              "1\\matrixStack\\1\\cameraToGlobalMatrix=\"[1,0,0,0,0,1,0,0,0,0,1,0,5,6,7,1]\"\n"
              "1\\matrixStack\\1\\hasChanged=true\n"
              "1\\matrixStack\\size=2000000000\nsize=1\n");
    Camera r;
    read(r);
    EXPECT_EQ(r.getEditDepth(), 1);
    EXPECT_EQ(r.getOrigin(), CVector3d(5, 6, 7));
    r.hasChanged();
    // The first query above uses up the stereo report, so this one shows the flag stored with the
    // matrix.
    EXPECT_TRUE(r.hasChanged());
}

} // namespace
