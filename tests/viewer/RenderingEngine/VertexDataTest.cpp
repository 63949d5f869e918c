// The vertex data builder's layout and capacity rule, the ring arithmetic shared by the
// vertex buffer writers and the CPU preview ring, and the recording engine's buffers.
#include "RecordingRenderingEngine.h"
#include "RenderingEngine/GLVertexDataBuilder.h"
#include "RenderingEngine/VertexBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Colours take four bytes per vertex, in the order red, green, blue, alpha. They are widened to
// int so that a failed comparison prints numbers rather than characters. The vertex must lie
// within the builder's capacity, as nothing is checked here.
std::vector<int> colorBytes(const GLVertexDataBuilder& b, int vertex)
{
    const unsigned char* c = b.getColors() + vertex * 4;
    return {c[0], c[1], c[2], c[3]};
}

} // namespace

TEST(GLVertexDataBuilder, DropsVerticesBeyondCapacityAndOverwritesTheLastColour)
{
    GLVertexDataBuilder b(2);
    b.xyz(1, 2, 3).rgb255(10, 11, 12);
    b.xyz(4, 5, 6).rgb255(20, 21, 22);
    // The third vertex finds no room, but the colour call still applies to the last vertex stored.
    // Vertex 1 therefore keeps its position (4, 5, 6) and changes colour from 20, 21, 22 to 30,
    // 31, 32.
    b.xyz(7, 8, 9).rgb255(30, 31, 32);
    EXPECT_EQ(b.getCount(), 2);
    EXPECT_EQ(b.getCoords()[3], 4.0f);
    EXPECT_EQ(b.getCoords()[5], 6.0f);
    EXPECT_EQ(colorBytes(b, 0), (std::vector<int>{10, 11, 12, 255}));
    EXPECT_EQ(colorBytes(b, 1), (std::vector<int>{30, 31, 32, 255}));
}

TEST(GLVertexDataBuilder, ColourFormsAndLazyArrays)
{
    GLVertexDataBuilder b(6);
    // Texture coordinates and normals have no array until a vertex first sets one, so callers must
    // expect null here.
    EXPECT_EQ(b.getTexCoords(), nullptr);
    EXPECT_EQ(b.getNormals(), nullptr);
    b.rgb255(1, 2, 3); // before any vertex: ignored, nothing written out of bounds
    b.xyz(0, 0, 0).rgb1(1.0f, 0.5f, 0.999f);
    b.xyz(0, 0, 0).rgba1(0.0f, 0.25f, 1.0f, 0.5f);
    b.xyz(0, 0, 0).rgb(QColor(7, 8, 9, 10));
    b.xyz(0, 0, 0).rgba(QColor(7, 8, 9, 10));
    b.xyz(0, 0, 0).tex(0.25f, 0.75f);
    b.xyz(0, 0, 0).normal(0, 0, 1);
    // Float colours are scaled by 255 and cut off, not rounded: 0.5 gives 127.5 and so 127, 0.999
    // gives 254.7 and so 254.
    EXPECT_EQ(colorBytes(b, 0), (std::vector<int>{255, 127, 254, 255}));
    EXPECT_EQ(colorBytes(b, 1), (std::vector<int>{0, 63, 255, 127}));
    // The rgb form ignores the QColor's alpha of 10 and stores 255; only rgba carries it over.
    EXPECT_EQ(colorBytes(b, 2), (std::vector<int>{7, 8, 9, 255}));
    EXPECT_EQ(colorBytes(b, 3), (std::vector<int>{7, 8, 9, 10}));
    EXPECT_EQ(colorBytes(b, 4), (std::vector<int>{255, 255, 255, 255})); // tex without colour
    ASSERT_NE(b.getTexCoords(), nullptr);
    // Two floats per vertex put vertex 4 at index 8. The arrays are indexed by vertex, not by how
    // many vertices have set a value.
    EXPECT_EQ(b.getTexCoords()[8], 0.25f);
    EXPECT_EQ(b.getTexCoords()[9], 0.75f);
    ASSERT_NE(b.getNormals(), nullptr);
    // Three floats per vertex: the z of vertex 5 is at 5 * 3 + 2 = 17.
    EXPECT_EQ(b.getNormals()[17], 1.0f);
    EXPECT_EQ(b.getCount(), 6);
    b.index(0);
    b.index(1);
    EXPECT_EQ(b.getCount(), 2); // with indices the count is theirs
}

// Describes a ring before a write, the write itself, and the result. A run copies count items from
// src in the input to dst in the ring; two runs are enough because a write crosses the ring's end
// at most once.
struct RingCase {
    const char* name;
    int capacity, pos, written, count;
    bool wrap;
    RingWrite::Run first, second;
    int newPos, newWritten;
};

class RingWritePlan : public ::testing::TestWithParam<RingCase> {};

TEST_P(RingWritePlan, PlacesTheNewestItems)
{
    const RingCase& c = GetParam();
    const RingWrite w = RingWrite::plan(c.capacity, c.pos, c.written, c.count, c.wrap);
    EXPECT_EQ(w.first.dst, c.first.dst);
    EXPECT_EQ(w.first.src, c.first.src);
    EXPECT_EQ(w.first.count, c.first.count);
    EXPECT_EQ(w.second.count, c.second.count);
    // An empty second run may carry any offsets, so they are compared only when it has items. The
    // first run is compared in full even when empty.
    if (c.second.count > 0) {
        EXPECT_EQ(w.second.dst, c.second.dst);
        EXPECT_EQ(w.second.src, c.second.src);
    }
    EXPECT_EQ(w.newPos, c.newPos);
    EXPECT_EQ(w.newWritten, c.newWritten);
}

// In the first row, places 8 and 9 take two items and places 0 to 2 the other three, leaving the
// position at 3. Without wrap those three are lost and the position stops at 10. Twelve items into
// a ring of five keep only the last five: item 7 goes to place 7 % 5 = 2, items 7 to 9 fill places
// 2 to 4, and items 10 and 11 go to places 0 and 1.
const RingCase kRingCases[] = {
    {"CircularWrapsAtTheEnd", 10, 8, 8, 5, true, {8, 0, 2}, {0, 2, 3}, 3, 10},
    {"LinearDropsBeyondTheEnd", 10, 8, 8, 5, false, {8, 0, 2}, {0, 0, 0}, 10, 10},
    {"RingOfFiveFromThree", 5, 3, 3, 4, true, {3, 0, 2}, {0, 2, 2}, 2, 5},
    {"TwelveIntoEmptyRingOfFive", 5, 0, 0, 12, true, {2, 7, 3}, {0, 10, 2}, 2, 5},
    {"ExactlyFull", 4, 0, 0, 4, true, {0, 0, 4}, {0, 0, 0}, 0, 4},
    {"NothingWritten", 4, 1, 1, 0, true, {0, 0, 0}, {0, 0, 0}, 1, 1},
    {"ZeroCapacity", 0, 0, 0, 3, true, {0, 0, 0}, {0, 0, 0}, 0, 0},
    {"LinearFull", 3, 3, 3, 2, false, {3, 0, 0}, {0, 0, 0}, 3, 3},
};
// The row name becomes part of the test name, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, RingWritePlan, ::testing::ValuesIn(kRingCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(RecordingRenderingEngine, WritersFillItsBuffersLikeTheRealOnes)
{
    RecordingRenderingEngine engine;
    VertexBufferPtr buffer = engine.createVertexBuffer(3);
    auto ring = engine.getCircularVertexBufferWriter(buffer);
    std::vector<float> coords;
    std::vector<unsigned char> colors;
    std::vector<float> classes;
    for (int i = 0; i < 4; ++i) {
        coords.insert(coords.end(), {float(i), 0, 0});
        colors.insert(colors.end(), {(unsigned char)i, 0, 0, 255});
        classes.insert(classes.end(), {float(i), 0, 0});
    }
    // Four points into three places: point 0 is given up, points 1 and 2 land on their own places,
    // and point 3 goes to place 0.
    ring->write(coords.data(), colors.data(), classes.data(), 4);
    EXPECT_EQ(ring->getCount(), 3);
    engine.drawPoints(buffer, ring->getCount());
    ASSERT_EQ(engine.draws.size(), 1u);
    const auto& d = engine.draws[0];
    EXPECT_EQ(d.x(0), 3.0f); // the fourth point wrapped onto place 0
    EXPECT_EQ(d.x(1), 1.0f);
    EXPECT_EQ(d.buffer->classInts[0], 3.0f);
    EXPECT_EQ(d.color(2), QColor(2, 0, 0, 255));

    // This writer works on the same buffer but starts at place 0 and drops the fourth point. The
    // recorded draw refers to the buffer rather than to a copy, so d shows the new coordinates.
    auto linear = engine.getVertexBufferWriter(buffer);
    linear->write(coords.data(), colors.data(), classes.data(), 4);
    EXPECT_EQ(linear->getCount(), 3);
    EXPECT_EQ(d.buffer->coords[0], 0.0f);
    EXPECT_EQ(d.buffer->classInts[0], 3.0f) << "linear writers leave class attributes alone";
}

TEST(RecordingRenderingEngine, RecordsStatesWithEachDraw)
{
    RecordingRenderingEngine engine;
    auto b = engine.getVertexDataBuilder(2);
    b->xyz(0, 0, 0).rgb(Qt::red);
    b->xyz(1, 1, 1).rgb(Qt::red);
    auto buffer = engine.createVertexBuffer(b);
    engine.setViewport(1, 2, 30, 40);
    engine.setDepthRange(0.0, 0.01);
    engine.enableDepthTest();
    engine.setLineWidth(1.5f);
    engine.drawLines(buffer, 5); // more lines than the buffer holds
    ASSERT_EQ(engine.draws.size(), 1u);
    const auto& d = engine.draws[0];
    // Five lines would need ten vertices; the record is cut to the two that exist.
    EXPECT_EQ(d.vertexCount, 2);
    EXPECT_TRUE(d.depthTest);
    EXPECT_DOUBLE_EQ(d.depthFar, 0.01);
    EXPECT_FLOAT_EQ(d.lineWidth, 1.5f);
    EXPECT_EQ(d.viewport, QRect(1, 2, 30, 40));
    EXPECT_EQ(d.color(1), QColor(Qt::red));
    engine.print(5, 6, "label");
    ASSERT_EQ(engine.texts.size(), 1);
    // A text takes the viewport in force when it is printed, just as a draw does.
    EXPECT_EQ(engine.texts[0].viewport, QRect(1, 2, 30, 40));
    EXPECT_EQ(engine.texts[0].color, QColor(Qt::white));
}
