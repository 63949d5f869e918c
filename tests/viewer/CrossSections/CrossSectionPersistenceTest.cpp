// The group "CrossSectionManager" of the project file: a round trip of sections and boxes,
// the section being defined, a project without the group, reading twice, and damaged
// sections whose counts would break the moves.
#include "SectionTestSupport.h"

namespace {

QString iniIn(const QTemporaryDir& dir)
{
    return dir.filePath("project.ini");
}

} // namespace

// The boxes are written by hand, read into the first manager beside its own section, and written
// out again together with it. A second manager then reads the file and is compared with the first.
TEST_F(SectionTest, SectionsAndBoxesComeBackWhole)
{
    defineAcross();
    QTemporaryDir dir;
    {
        // Two boxes, written by a manager that read them (boxes are built elsewhere).
        QSettings qs(iniIn(dir), QSettings::IniFormat);
        // The block matters: the QSettings destructor writes pending changes to the file before
        // the next object opens it.
        qs.beginGroup("CrossSectionManager");
        qs.beginWriteArray("clippingBoxes", 2);
        for (int i = 0; i < 2; ++i) {
            // The index counts from 0 but the stored entries count from 1, so box i lands under
            // clippingBoxes/1 or clippingBoxes/2.
            qs.setArrayIndex(i);
            // The keys 1 and 2 come back as the keys of boxes(), where a box is looked up by its
            // view.
            qs.setValue("mapKey", i + 1);
            BoxClippingPlanes box;
            box.rotationAngle = 30.0 * (i + 1);
            box.left = CPlane(CVector3d(1, 0, 0), -double(i));
            // Values deep in the nested arrays, at triangle 11 and its vertex 2, show that the
            // inner entries are stored as well as the outer fields.
            box.clippingBoxTriangle[11].sideIndex = 2;
            box.clippingBoxTriangle[11].vertices[2] = CVector3d(1, 2, 3);
            box.clippingBoxToGlobal.SetTranslation(CVector3d(50, 25, 5));
            box.limits.top = CPlane(CVector3d(0, 0, -1), 10.0);
            box.writeToSettings(qs);
        }
        // The array was begun inside the group, so it has to be ended first.
        qs.endArray();
        qs.endGroup();
    }
    {
        QSettings qs(iniIn(dir), QSettings::IniFormat);
        // The file holds no sections yet, so this read adds the two boxes and leaves the section
        // from defineAcross as the only one.
        sections->readFromSettings(qs);
    }
    ASSERT_EQ(sections->boxes().size(), 2);
    {
        QSettings qs(iniIn(dir), QSettings::IniFormat);
        sections->writeToSettings(qs);
    }
    CrossSectionManagerImplementation other(*renderer);
    QSettings qs(iniIn(dir), QSettings::IniFormat);
    // These keys are the file format. Entries count from 1, so the last of 16 vertices is
    // vertices/16, and the key is spelled "length" although the member is lenght.
    EXPECT_EQ(qs.value("CrossSectionManager/crossSections/1/clippingPlanes/size").toInt(), 4);
    EXPECT_TRUE(qs.contains("CrossSectionManager/crossSections/1/vertices/16/vertex_z"));
    EXPECT_TRUE(qs.contains("CrossSectionManager/crossSections/1/length"));
    other.readFromSettings(qs);

    ASSERT_EQ(other.sections().size(), 1);
    // The section was finished before it was written, so none is being defined after the read.
    EXPECT_FALSE(other.hasCurrentCrossSection());
    const CrossSection& a = *sections->sections().first();
    const CrossSection& b = *other.sections().first();
    EXPECT_EQ(b.viewSourceId, a.viewSourceId);
    EXPECT_EQ(b.viewId, a.viewId);
    EXPECT_EQ(b.name, "ppp");
    EXPECT_EQ(b.clippingPlanes, a.clippingPlanes);
    EXPECT_EQ(b.clippingPlanesInExternalCoords, a.clippingPlanesInExternalCoords);
    EXPECT_EQ(b.vertices, a.vertices);
    EXPECT_EQ(b.arrowVertives, a.arrowVertives);
    // Compared without a tolerance: the text in the INI file has to carry the sizes without loss.
    EXPECT_EQ(b.lenght, a.lenght);
    EXPECT_EQ(b.width, a.width);
    EXPECT_TRUE(near3(b.position, a.position));
    EXPECT_TRUE(near3(b.up, a.up));
    // Stops the test here on a missing camera, which the next check would dereference.
    ASSERT_TRUE(b.camera);
    EXPECT_TRUE(near3(b.camera->getZAxis(), a.camera->getZAxis()));
    EXPECT_EQ(b.bbox.m_XMin, a.bbox.m_XMin);
    EXPECT_EQ(b.bbox.m_ZMax, a.bbox.m_ZMax);

    // Asserted first, because value(2) below gives a null pointer when the key is absent. That box
    // was written with i = 1, hence the angle 30 * 2 = 60 and the shift -1.
    ASSERT_EQ(other.boxes().keys(), QList<int>({1, 2}));
    const BoxClippingPlanes& box = *other.boxes().value(2);
    EXPECT_EQ(box.rotationAngle, 60.0);
    EXPECT_EQ(box.left, CPlane(CVector3d(1, 0, 0), -1.0));
    EXPECT_EQ(box.clippingBoxTriangle[11].sideIndex, 2);
    EXPECT_TRUE(near3(box.clippingBoxTriangle[11].vertices[2], CVector3d(1, 2, 3)));
    EXPECT_TRUE(near3(box.clippingBoxToGlobal.GetTranslation(), CVector3d(50, 25, 5)));
    EXPECT_EQ(box.limits.top, CPlane(CVector3d(0, 0, -1), 10.0));
    EXPECT_EQ(other.isBoundBoxVisible(), sections->isBoundBoxVisible());
    EXPECT_EQ(other.minimumBoxSize(), sections->minimumBoxSize());

    // A second read adds the sections again and replaces the boxes view by view.
    other.readFromSettings(qs);
    // Sections are appended, 1 + 1 = 2, while the boxes go back under the same two keys.
    EXPECT_EQ(other.sections().size(), 2);
    EXPECT_EQ(other.boxes().size(), 2);
}

TEST_F(SectionTest, TheSectionBeingDefinedComesBackAsItsListEntry)
{
    defineAcross(false);
    QTemporaryDir dir;
    {
        QSettings qs(iniIn(dir), QSettings::IniFormat);
        sections->writeToSettings(qs);
    }
    QSettings qs(iniIn(dir), QSettings::IniFormat);
    // The section being defined is stored under its own key besides its entry in the list.
    EXPECT_TRUE(qs.contains("CrossSectionManager/currentCrossSection/viewSourceId"));
    CrossSectionManagerImplementation other(*renderer);
    other.readFromSettings(qs);
    ASSERT_EQ(other.sections().size(), 1);
    ASSERT_TRUE(other.hasCurrentCrossSection());
    // Compares pointers: the current section has to be the list entry itself and not an equal
    // copy, or the name given by commit would not show up in the list.
    EXPECT_EQ(other.current(), other.sections().first());
    other.commit("after");
    EXPECT_EQ(other.sections().first()->name, "after");
    EXPECT_FALSE(other.hasCurrentCrossSection());
}

TEST_F(SectionTest, AProjectWithoutTheGroupReadsAsZerosAndAddsNothing)
{
    QTemporaryDir dir;
    // No such file exists in the new directory; QSettings treats that as an empty one.
    QSettings qs(iniIn(dir), QSettings::IniFormat);
    sections->readFromSettings(qs);
    EXPECT_EQ(sections->boxFunctionState(), ClippingBoxState::On);
    EXPECT_EQ(sections->boxMode(), ClippingBoxMode::OnWithoutClippedPoints);
    EXPECT_FALSE(sections->isBoundBoxVisible());
    EXPECT_EQ(sections->rememberedAngle(), 0.0);
    // The remembered width is 0 here, unlike getLastWidth, which gives 10 for a view without a
    // section.
    EXPECT_EQ(sections->rememberedWidth(), 0.0);
    EXPECT_EQ(sections->minimumBoxSize(), 0.0);
    EXPECT_FALSE(sections->hasAnyCrossSection());
    EXPECT_TRUE(sections->boxes().isEmpty());
}

struct Damage {
    const char* name;
    const char* key;      // removed, or set to `value` when value is not null
    const char* value;
    // Whether the section is still there after reading.
    bool kept;
};

class DamagedSection : public SectionTest, public ::testing::WithParamInterface<Damage> {};

// A section whose lists do not hold 4, 4, 16 and 0 or 14 entries would be indexed out of
// range by the first move: it is dropped when read. Sizes that claim more than is there
// read only what is there.
TEST_P(DamagedSection, IsDroppedOrReadAsFarAsItGoes)
{
    const Damage& d = GetParam();
    defineAcross();
    QTemporaryDir dir;
    {
        QSettings qs(iniIn(dir), QSettings::IniFormat);
        sections->writeToSettings(qs);
        const QString key = QStringLiteral("CrossSectionManager/crossSections/1/") + d.key;
        // QSettings::remove takes a key with everything below it. "arrowVertives" loses the whole
        // array with its size, while "clippingPlanes/4" loses one entry and leaves the size at 4.
        if (d.value)
            qs.setValue(key, QString::fromLatin1(d.value));
        else
            qs.remove(key);
    }
    QSettings qs(iniIn(dir), QSettings::IniFormat);
    CrossSectionManagerImplementation other(*renderer);
    other.readFromSettings(qs);
    EXPECT_EQ(other.hasAnyCrossSection(), d.kept);
    // Whatever was read, the moves stay within the lists.
    other.pushForwardCrossSection(2, 1.0);
    // For a dropped section these calls find nothing in view 2; for a kept one they work on the
    // lists as read, which is where a wrong count would show.
    other.pushRightCrossSection(2, 1.0);
    other.changeLenght(2, 1.0);
    other.changeWidth(2, 1.0);
}

// The sizes 2000000000 and 17 both end at the 16 vertices that are stored, so these sections stay.
// A size of -5 does not give the 4 planes needed, and that section goes.
INSTANTIATE_TEST_SUITE_P(
    All, DamagedSection,
    ::testing::Values(Damage{"ThreePlanes", "clippingPlanes/4", nullptr, false},
                      Damage{"NoExternalPlanes", "clippingPlanesInExternalCoords", nullptr, false},
                      Damage{"FifteenVertices", "vertices/16", nullptr, false},
                      Damage{"ThirteenArrowVertices", "arrowVertives/14", nullptr, false},
                      Damage{"NoArrow", "arrowVertives", nullptr, true},
                      Damage{"HugeVertexCount", "vertices/size", "2000000000", true},
                      Damage{"SeventeenVertices", "vertices/size", "17", true},
                      Damage{"NegativePlaneCount", "clippingPlanes/size", "-5", false}),
    [](const auto& i) { return std::string(i.param.name); });
