/*
 * Exercises the model's tiles from the inside out: first a triangle buffer by itself, then the
 * collection that lays square tiles over bounding boxes, then the manager that empties the buffers
 * of queued tiles. A tile's buffer is shared between the last two: the collection hands out
 * pointers, and what the manager clears shows up in the tiles the test still holds. The memory
 * figures come from a small file written by the test, so the outcome doesn't depend on the
 * machine.
 */
#include "Models/ModelTiles.h"
#include "Models/ModelTilesManager.h"
#include "Models/TrianglesBuffer.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <tuple>

namespace {

TEST(TrianglesBuffer, IdsAreFreshAfterClearUnlessTheBufferHasNone)
{
    TrianglesBuffer anonymous(false);
    EXPECT_EQ(anonymous.getId(), -1);
    anonymous.clear();
    EXPECT_EQ(anonymous.getId(), -1);

    // Two ids come from construction and two more from clearing a twice, so the set reaches 4 when
    // none repeats; a repeated id would collapse in the set and give 3 or less.
    TrianglesBuffer a;
    TrianglesBuffer b;
    std::set<int> ids{a.getId(), b.getId()};
    a.clear();
    ids.insert(a.getId());
    a.clear();
    ids.insert(a.getId());
    EXPECT_EQ(ids.size(), 4u) << "never handed out twice";
}

TEST(TrianglesBuffer, SharesVerticesAndWorksOutNormalsWhenFilled)
{
    // Points go in under the caller's ids 7 to 10, and triangles name those ids. The corners of
    // the three triangles repeat ids, yet the vertex count stays 4.
    TrianglesBuffer t;
    const SRGBA red(255, 0, 0, 255);
    // Clockwise seen from above, as the triangulation gives them: normals point down.
    for (auto [id, x, y] : {std::tuple{7u, 0.f, 0.f}, std::tuple{8u, 0.f, 1.f}, std::tuple{9u, 1.f, 0.f},
                            std::tuple{10u, 1.f, 1.f}})
        if (!t.hasPoint(id))
            t.addPoint(id, SVector3f{x, y, 0.f}, red);
    EXPECT_TRUE(t.hasPoint(8));
    EXPECT_FALSE(t.hasPoint(11));
    t.addTriangle(7, 8, 9);
    t.addTriangle(8, 10, 9);
    t.addBorderTriangle(9, 8, 10);
    t.setFilled();
    EXPECT_TRUE(t.isFilled());
    EXPECT_EQ(t.getVerticesCount(), 4);
    EXPECT_EQ(t.getTrianglesCount(), 2);
    EXPECT_EQ(t.getBorderTrianglesCount(), 1);
    // Triangle 1 is (8, 10, 9), so its second corner is id 10 at (1, 1): triangle indexes start at
    // 0, corner numbers at 1. The border triangles have an index of their own, whose entry 0
    // starts at id 9.
    EXPECT_FLOAT_EQ(t.getCoords2(1).x, 1.f);
    EXPECT_FLOAT_EQ(t.getCoords2(1).y, 1.f);
    // For (7, 8, 9) the edges from id 7 are (0, 1, 0) and (1, 0, 0), whose cross product is (0, 0,
    // -1).
    EXPECT_FLOAT_EQ(t.getNormal(0).z, -1.f);
    EXPECT_FLOAT_EQ(t.getBorderCoords1(0).x, 1.f);
    EXPECT_EQ(t.getColor3(0).r, 255);
    const TrianglesBuffer copy = t;
    t.clear();
    EXPECT_EQ(copy.getTrianglesCount(), 2) << "a copy keeps what it had";
    EXPECT_EQ(t.getTrianglesCount(), 0);
    EXPECT_FALSE(t.isFilled());
}

TEST(TrianglesBuffer, BorderOnlyAndFlatTrianglesAreHarmless)
{
    TrianglesBuffer t;
    t.addPoint(1, SVector3f{0, 0, 0}, SRGBA(0, 0, 0, 0));
    t.addPoint(2, SVector3f{1, 1, 0}, SRGBA(0, 0, 0, 0));
    t.addPoint(3, SVector3f{2, 2, 0}, SRGBA(0, 0, 0, 0));
    t.addBorderTriangle(1, 2, 3);
    // Having no ordinary triangle must not keep the buffer from counting as filled.
    t.setFilled();
    EXPECT_TRUE(t.isFilled());
    EXPECT_EQ(t.getTrianglesCount(), 0);

    // The three points lie on one line, so the cross product is zero and has no direction to
    // normalise. The fixed result points up, unlike the downward normals of the clockwise
    // triangles above.
    const SVector3f n = TrianglesBuffer::triangleNormal(SVector3f{0, 0, 0}, SVector3f{1, 1, 0}, SVector3f{2, 2, 0});
    EXPECT_EQ(n.x, 0.f);
    EXPECT_EQ(n.y, 0.f);
    EXPECT_EQ(n.z, 1.f) << "a triangle without area is lit as flat ground";
}

// The height range is the same for each box, so the tests vary just x and y.
SDoubleBBox box(double x0, double y0, double x1, double y1) { return SDoubleBBox{x0, y0, 0, x1, y1, 10}; }

TEST(ModelTileCollection, CoversEachBoxWithAMarginOfThreeTiles)
{
    EXPECT_EQ(ModelTileCollection(480, {box(0, 0, 10, 10)}).tilesCount(), 1);
    EXPECT_EQ(ModelTileCollection(10, {}).tilesCount(), 0);

    // Two boxes 1000 tiles apart: a block of (1 + 3) x (1 + 3) tiles around each corner box,
    // none in between.
    const ModelTileCollection far(1.0, {box(0, 0, 0.5, 0.5), box(1000, 1000, 1000.5, 1000.5)});
    // The margin stops at the edge of the whole grid: the first box keeps columns 0 to 3, the
    // second 997 to 1000. That is why x = 997.5 finds a tile and 996.5 doesn't.
    EXPECT_EQ(far.tilesCount(), 4 * 4 + 4 * 4);
    EXPECT_FALSE(far.getTileForCoords(std::array<float, 2>{500.f, 500.f}.data()));
    EXPECT_TRUE(far.getTileForCoords(std::array<float, 2>{997.5f, 998.5f}.data()));
    EXPECT_FALSE(far.getTileForCoords(std::array<float, 2>{996.5f, 998.5f}.data())) << "beyond the margin";
}

TEST(ModelTileCollection, FindsTilesNeighboursAndVisibility)
{
    const ModelTileCollection grid(10.0, {box(0, 0, 100, 100)});
    // The coordinate 100 itself opens an eleventh column and row, as 100 / 10 + 1 = 11.
    ASSERT_EQ(grid.tilesCount(), 11 * 11);
    const float corner[2] = {1, 1};
    EXPECT_EQ(grid.getNeighbourTiles(corner).size(), 3);
    const float inner[2] = {55, 55};
    const ModelTilePtr own = grid.getTileForCoords(inner);
    const QList<ModelTilePtr> around = grid.getNeighbourTiles(inner);
    EXPECT_EQ(around.size(), 8);
    EXPECT_FALSE(around.contains(own));
    // At -0.5 tiles the point still counts as column 0, while -1.5 tiles further down finds no
    // tile.
    const float belowOrigin[2] = {-5, 3};
    EXPECT_EQ(grid.getTileForCoords(belowOrigin), grid.getTileForCoords(corner)) << "up to a tile below the origin";
    const CVector3d twoTilesLeft(-15, 3, 0);
    EXPECT_FALSE(grid.getTileForCoords(&twoTilesLeft));

    ModelTileCollection view(10.0, {box(0, 0, 100, 100)});
    view.setClippingPlanes({}); // no planes: all visible
    EXPECT_EQ(view.getVisibleTiles(true).size(), 121);
    Planes planes;
    // The planes reach from -1 to 100 in z, past the box's 0 to 10, so the cut is decided in x and
    // y.
    GeometricProc::GetBBoxPlanes(SDoubleBBox{5, 5, -1, 25, 25, 100}, planes);
    view.setClippingPlanes(planes);
    // Tiles 1 .. 2 lie fully inside x, y in 5 .. 25 only along their edges: the tile of
    // 10 .. 20 is inside, the eight around it are cut.
    EXPECT_EQ(view.getVisibleTiles(true).size(), 1);
    // The range 5 to 25 touches columns 0, 1 and 2 and the same rows, hence 3 x 3 tiles when
    // partly visible ones count.
    EXPECT_EQ(view.getVisibleTiles().size(), 9);
}

TEST(TileIndex, HashesInsideTheGridsLimits)
{
    // The value is 3 + 2 * 1,000,000: the second number is scaled so that small first numbers
    // can't run into it.
    EXPECT_EQ(qHash(TileIndex{3, 2}), size_t(2000003));
    EXPECT_TRUE((TileIndex{999999, 4294} == TileIndex{999999, 4294}));
    EXPECT_FALSE((TileIndex{1, 0} == TileIndex{0, 1}));
}

// A /proc/meminfo of its own: total and available memory in kB.
QString memInfo(const QTemporaryDir& dir, quint64 availableMiB)
{
    // The name is fixed, so a second call in the same directory replaces the earlier report. The
    // test therefore ends its first manager's scope before it writes the next one.
    const QString path = dir.filePath(QStringLiteral("meminfo"));
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(QStringLiteral("MemTotal:       16000000 kB\nMemFree:          100000 kB\nMemAvailable:   %1 kB\n")
                .arg(availableMiB * 1024)
                .toLatin1());
    return path;
}

TEST(ModelTilesManager, ClearsTheOldestTilesWhileMemoryRunsShort)
{
    QTemporaryDir dir;
    // With tiles of 10, a length of 20 gives columns 0, 1 and 2 in a single row: the three tiles
    // needed below.
    ModelTileCollection grid(10.0, {box(0, 0, 20, 0.5)});
    QList<ModelTilePtr> tiles = grid.getTiles();
    ASSERT_GE(tiles.size(), 3);
    for (const ModelTilePtr& t : tiles) {
        t->getTrianglesBuffer().addPoint(1, SVector3f{}, SRGBA(0, 0, 0, 0));
        t->getTrianglesBuffer().setFilled();
    }
    {
        ModelTilesManager plenty(memInfo(dir, 4096));
        plenty.tileFilled(tiles[0]);
        plenty.checkMemory();
        EXPECT_TRUE(tiles[0]->getTrianglesBuffer().isFilled());
    }
    ModelTilesManager shortOfMemory(memInfo(dir, 100));
    shortOfMemory.checkMemory(); // empty queue: nothing to do
    for (const ModelTilePtr& t : tiles)
        shortOfMemory.tileFilled(t);
    // Tile 1 leaves the queue but is not cleared by the test, so its buffer staying filled shows
    // that the manager no longer touches it.
    shortOfMemory.tileAboutToBeCleared(tiles[1]);
    const int oldId = tiles[0]->getTrianglesBuffer().getId();
    // The report keeps saying 100 MiB however much is freed, so clearing goes on until the queue
    // is empty.
    shortOfMemory.checkMemory();
    EXPECT_EQ(shortOfMemory.queuedTiles(), 0);
    EXPECT_FALSE(tiles[0]->getTrianglesBuffer().isFilled());
    EXPECT_NE(tiles[0]->getTrianglesBuffer().getId(), oldId) << "a freed tile comes back as a new buffer";
    EXPECT_TRUE(tiles[1]->getTrianglesBuffer().isFilled()) << "taken out of the queue before";
}

} // namespace
