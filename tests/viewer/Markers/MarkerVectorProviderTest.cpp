// The markers' overlay: pins, segments and names per entry, the batch protocol (capacity,
// cursors, the end, reset), and the pin as a ready vertex buffer.
#include "RecordingRenderingEngine.h"

#include "Markers/MarkerVectorProvider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

namespace {

// Reads one kind of record to its end. The count passed to get is the room available on the way in
// and the number written on the way out; a false result means nothing is left, and the count must
// then be 0.
template <class Record, class Get>
std::vector<Record> drain(Get get, int capacity, std::vector<int>* batches = nullptr)
{
    std::vector<Record> all;
    // Sized in advance, because get writes through a raw pointer and relies on capacity records
    // being there.
    std::vector<Record> batch(static_cast<size_t>(capacity));
    int count = capacity;
    while (get(count, batch.data())) {
        if (batches)
            batches->push_back(count);
        all.insert(all.end(), batch.begin(), batch.begin() + count);
        // Restores the full room, since get has overwritten count. Otherwise a short batch would
        // limit the size of the batches after it.
        count = capacity;
    }
    EXPECT_EQ(count, 0);
    return all;
}

struct Read {
    std::vector<vectorprovider::Triangle> triangles;
    std::vector<vectorprovider::Line> lines;
    std::vector<vectorprovider::Text> texts;
};

Read readAll(MarkerVectorProvider& p, int capacity = 1000)
{
    // Rewinds the provider first, so the result does not depend on earlier reads. The three kinds
    // are then drained one after another, each from its own beginning.
    p.reset(1);
    Read r;
    r.triangles = drain<vectorprovider::Triangle>([&](int& c, auto* a) { return p.getTriangles(c, a); }, capacity);
    r.lines = drain<vectorprovider::Line>([&](int& c, auto* a) { return p.getLines(c, a); }, capacity);
    r.texts = drain<vectorprovider::Text>([&](int& c, auto* a) { return p.getTexts(c, a); }, capacity);
    return r;
}

TEST(MarkerVectorProvider, EmptyHasNothingOfAnyKind)
{
    MarkerVectorProvider p;
    const Read r = readAll(p);
    EXPECT_TRUE(r.triangles.empty() && r.lines.empty() && r.texts.empty());
}

TEST(MarkerVectorProvider, APointIsAPinInItsGroupColourAndItsName)
{
    MarkerVectorProvider p;
    p.addMarker(CVector3d(10, 20, 30), "well", QColor(1, 2, 3, 4), 2.0f, true);
    const Read r = readAll(p);
    ASSERT_EQ(r.triangles.size(), 230u);
    EXPECT_TRUE(r.lines.empty());
    ASSERT_EQ(r.texts.size(), 1u);
    EXPECT_EQ(r.texts[0].text, "well");
    EXPECT_EQ(r.texts[0].insertionPoint, CVector3d(10, 20, 30));
    double top = -1e9;
    for (const auto& t : r.triangles)
        for (int v = 0; v < 3; ++v) {
            EXPECT_EQ(t.colors[v], SRGBA(1, 2, 3, 4));
            top = std::max(top, t.vertices[v].m_Z);
        }
    EXPECT_EQ(r.triangles[1].vertices[0], CVector3d(10, 20, 30)); // the apex at the point
    // The marked point is at Z 30 and the ball's top at 32.3, so the pin stands 2.3 units above
    // its apex.
    EXPECT_NEAR(top, 32.3, 1e-9);                                   // the ball's top
    EXPECT_EQ(r.triangles[0].width, 2.0f);
}

TEST(MarkerVectorProvider, LinesAndClosedRingsAreSegmentsWithTheNameAtTheFirstVertex)
{
    MarkerVectorProvider p;
    p.addMarkerAreal({CVector3d(0, 0, 0), CVector3d(1, 0, 0)}, "road", QColor(9, 9, 9), 3.0f, false);
    QVector<CVector3d> circle;
    for (int i = 0; i < 100; ++i)
        circle << CVector3d(std::cos(i * M_PI / 50), std::sin(i * M_PI / 50), 0);
    // Repeating the first point makes 101 points out of 100, hence 100 segments including the
    // closing one.
    circle << circle.first();
    p.addMarkerAreal(circle, "circle", QColor(255, 0, 0), 1.0f, true);
    // A capacity of 7 forces many batches: 101 segments are 14 full ones and a rest of 3. The
    // road's single segment shares the first batch with the circle, so reading must carry on
    // across entries.
    const Read r = readAll(p, 7);
    EXPECT_TRUE(r.triangles.empty());
    ASSERT_EQ(r.lines.size(), 101u);
    EXPECT_EQ(r.lines[0].width, 3.0f);
    // Index 0 is the road's only segment, so the circle occupies indices 1 to 100, in the order
    // the entries were added.
    EXPECT_EQ(r.lines[1].vertices[0], circle[0]);
    EXPECT_EQ(r.lines[100].vertices[1], circle[0]); // the ring closes
    ASSERT_EQ(r.texts.size(), 2u);
    EXPECT_FALSE(r.texts[0].show); // a hidden name is still delivered
    EXPECT_EQ(r.texts[0].insertionPoint, CVector3d(0, 0, 0));
}

TEST(MarkerVectorProvider, BatchesContinueWithoutRepeatsAndResetStartsAgain)
{
    MarkerVectorProvider p;
    p.addMarker(CVector3d(0, 0, 0), "a", Qt::red, 1.0f, true);
    p.reset(1);
    std::vector<int> batches;
    const auto first = drain<vectorprovider::Triangle>([&](int& c, auto* a) { return p.getTriangles(c, a); }, 100,
                                                        &batches);
    // 230 triangles with room for 100 come as 100, 100 and 30; the end is reported by a further
    // call, which drain does not log as a batch.
    EXPECT_EQ(batches, (std::vector<int>{100, 100, 30}));
    std::set<QString> distinct;
    for (const auto& t : first) {
        QString key;
        // All nine coordinates go into the key, so a triangle delivered twice would collapse to
        // one entry and the set would hold fewer than 230.
        for (const CVector3d& v : t.vertices)
            key += QStringLiteral("%1 %2 %3;").arg(v.m_X).arg(v.m_Y).arg(v.m_Z);
        distinct.insert(key);
    }
    EXPECT_EQ(distinct.size(), 230u);

    // The overload taking planes has to rewind the cursors just as the one taking a number does.
    p.reset(vectorprovider::Planes());
    const auto again = drain<vectorprovider::Triangle>([&](int& c, auto* a) { return p.getTriangles(c, a); }, 100);
    ASSERT_EQ(again.size(), first.size());
    EXPECT_EQ(again[229].vertices[2], first[229].vertices[2]);
}

TEST(MarkerAppearanceManager, ThePinIsBuiltOnceAsABufferOfGreyBodyAndRedHead)
{
    RecordingRenderingEngine engine;
    MarkerAppearanceManager manager;
    const MarkerAppearance pin = manager.getDefaultMarkerAppearance(engine);
    const MarkerAppearance again = manager.getDefaultMarkerAppearance(engine);
    EXPECT_EQ(pin.triangleCount, 230);
    // The second request must share the first buffer; building a new one each time would create
    // GPU data again for every use.
    EXPECT_EQ(pin.vertexBuffer, again.vertexBuffer);
    EXPECT_EQ(engine.buffersCreated, 1);
    auto buffer = pin.vertexBuffer.dynamicCast<FakeVertexBuffer>();
    ASSERT_TRUE(buffer);
    // 230 triangles have 690 vertices with four colour components each, so the reads below stay
    // inside the array.
    ASSERT_GE(buffer->colors.size(), size_t(690 * 4));
    EXPECT_EQ(QColor(buffer->colors[0], buffer->colors[1], buffer->colors[2]), QColor(Qt::gray));
    // Components of vertex n start at 4n. Vertex 18 is the first of the seventh triangle and
    // already belongs to the red head, while vertex 0 is in the grey body.
    EXPECT_EQ(QColor(buffer->colors[18 * 4], buffer->colors[18 * 4 + 1], buffer->colors[18 * 4 + 2]), QColor(Qt::red));
}

} // namespace
