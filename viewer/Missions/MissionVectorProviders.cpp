/*
 * Cuts trajectories, photo footprints and the car sign into batches that fit the caller's array.
 * `count` carries the room in and the number written out, and the counters, the current piece and
 * its vertex pointer stay in the object, so a call resumes where the previous one ran out of room.
 * Callers repeat until the result is false; reset() goes back to the first item. Pieces deliver
 * vertices as float triples, and two consecutive vertices make one line.
 */
#include "Missions/MissionVectorProviders.h"

#include <QDebug>

#include <array>
#include <cmath>
#include <stdexcept>

namespace {

// `first` counts vertices, not floats: first = 2 reads floats 6 to 11. The caller makes sure that
// vertex first + 1 exists.
vectorprovider::Line lineOf(const float* coords, int first, const SRGBA& color)
{
    vectorprovider::Line line;
    for (int v = 0; v < 2; ++v) {
        const float* p = coords + 3 * (first + v);
        line.vertices[v] = CVector3d(p[0], p[1], p[2]);
        line.colors[v] = color;
    }
    return line;
}

// The sign's shape: the cone (base at z = 2, apex at 0, moved by -2 when handed out) and a
// ball of radius 0.3 with 16 meridians and 7 parallels between its poles.
struct SignShape {
    std::array<CVector3d, 5> cone{CVector3d(0, 0, 0), CVector3d(0.06, 0.06, 2), CVector3d(0.06, -0.06, 2),
                                  CVector3d(-0.06, -0.06, 2), CVector3d(-0.06, 0.06, 2)};
    // Four triangles share the apex, index 0; {1, 4, 2} and {4, 3, 2} together close the square
    // base.
    std::array<std::array<int, 3>, 6> coneTriangles{
        {{1, 4, 2}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {1, 0, 4}, {4, 3, 2}}};
    std::vector<CVector3d> ball;
    std::vector<std::array<int, 3>> ballTriangles;

    SignShape()
    {
        constexpr int kMeridians = 16;
        constexpr int kParallels = 7;
        constexpr double kRadius = 0.3;
        ball.emplace_back(0, 0, kRadius); // north pole: 0
        for (int p = 1; p <= kParallels; ++p) {
            // The divisor is tied to the constants: 7 parallels split the half turn from pole to
            // pole into 8 steps, and 16 meridians of the same angle make a full turn. Changing
            // either constant means changing its step as well.
            const double polar = p * M_PI / 8;
            for (int m = 0; m < kMeridians; ++m) {
                const double az = m * M_PI / 8;
                ball.emplace_back(kRadius * std::sin(polar) * std::cos(az), kRadius * std::sin(polar) * std::sin(az),
                                  kRadius * std::cos(polar));
            }
        }
        ball.emplace_back(0, 0, -kRadius); // south pole: 113
        // Index 0 is the north pole, so parallels start at 1. The modulo closes each ring: at(1,
        // 16) is at(1, 0) = 1, and at(7, 15) = 112 is the last point before the south pole.
        auto at = [](int parallel, int meridian) { return 1 + (parallel - 1) * kMeridians + meridian % kMeridians; };
        const int south = int(ball.size()) - 1;
        for (int m = 0; m < kMeridians; ++m)
            ballTriangles.push_back({0, at(1, m), at(1, m + 1)});
        // Each cell between two parallels is split into two triangles, 6 * 16 * 2 = 192. With 16
        // at each pole the ball has 224, which kBallTriangles must not exceed, since
        // getTriangles() indexes by it.
        for (int p = 1; p < kParallels; ++p)
            for (int m = 0; m < kMeridians; ++m) {
                ballTriangles.push_back({at(p, m), at(p + 1, m), at(p + 1, m + 1)});
                ballTriangles.push_back({at(p, m), at(p + 1, m + 1), at(p, m + 1)});
            }
        for (int m = 0; m < kMeridians; ++m)
            ballTriangles.push_back({south, at(kParallels, m + 1), at(kParallels, m)});
    }
};

const SignShape& signShape()
{
    static const SignShape shape;
    return shape;
}

} // namespace

// --- MissionVectorProvider ---

MissionVectorProvider::MissionVectorProvider(sbjTrajectoryIterator<trjTrajectory> trj,
                                             sbjTrajectoryIterator<sbetTrajectory> sbet,
                                             const MissionDrawStyle& style, const MissionOverlayColors& colors)
    : itTrj(trj), itSbet(sbet), m_style(style), m_colors(colors)
{
}

void MissionVectorProvider::reset(const vectorprovider::Planes&)
{
    reset(0);
}

// The view number plays no part here. Dropping both pieces matters as much as rewinding the
// iterators: a piece kept would be continued in the middle.
void MissionVectorProvider::reset(int)
{
    counterTrj = counterSbet = 0;
    countVerticesTrj = countVerticesSbet = 0;
    coords = nullptr;
    colors = nullptr;
    trjPiece.reset();
    sbetPiece.reset();
    itTrj.reset();
    itSbet.reset();
}

// Writes the lines of one kind of track. True means the array is full with lines still waiting;
// false means the iterator has run out. With room for 3 lines and a block of 8 vertices, the first
// call writes 3 and leaves counter at 6, and the next call starts with the fourth line.
template <class T>
bool MissionVectorProvider::phase(sbjTrajectoryIterator<T>& it, QSharedPointer<T>& piece, int& counter,
                                  int& countVertices, const SRGBA& color, int capacity, int& written,
                                  vectorprovider::Line* lines)
{
    for (;;) {
        if (countVertices == 0) {
            if (!piece) {
                piece = it++;
                if (!piece)
                    return false;
                piece->setDrawStyle(m_style);
                piece->reset();
            }
            countVertices = piece->getVertices(coords, colors);
            counter = 0;
            // No more vertices from this piece: release it and let the next round fetch another.
            if (countVertices == 0) {
                piece.reset();
                continue;
            }
        }
        // A last vertex without a partner is dropped.
        while (counter + 1 < countVertices) {
            if (written == capacity)
                return true;
            lines[written++] = lineOf(coords, counter, color);
            counter += 2;
        }
        // Block used up; the next round asks the same piece for another before moving on.
        countVertices = 0;
    }
}

bool MissionVectorProvider::getLines(int& count, vectorprovider::Line* lines)
{
    const int capacity = count;
    if (capacity <= 0 || !lines)
        return false;
    int written = 0;
    // The sbet phase runs only once the trj phase returns false, so both can share coords and
    // colors. Later calls enter the finished trj phase again, which relies on its iterator giving
    // null again after the end.
    if (phase(itTrj, trjPiece, counterTrj, countVerticesTrj, m_colors.trjLine, capacity, written, lines)
        || phase(itSbet, sbetPiece, counterSbet, countVerticesSbet, m_colors.sbetLine, capacity, written, lines)) {
        count = written;
        return true;
    }
    count = written;
    return written > 0;
}

// --- VVectorProvider ---

VVectorProvider::VVectorProvider(sbjTrajectoryIterator<CameraInfo> iterator, const MissionDrawStyle& style,
                                 const MissionOverlayColors& colors)
    : it(iterator), m_style(style), m_colors(colors)
{
}

void VVectorProvider::reset(const vectorprovider::Planes&)
{
    // Without a view number, view 1 is taken.
    reset(1);
}

void VVectorProvider::reset(int view)
{
    counterCam = countVerticesCam = 0;
    cam_object.reset();
    coords = nullptr;
    colors = nullptr;
    it.reset();
    needReset = false;
    idViewport = view;
}

// Same resuming scheme as MissionVectorProvider::getLines(), but an empty or null array throws
// instead of returning false.
bool VVectorProvider::getLines(int& count, vectorprovider::Line* lines)
{
    if (count <= 0 || !lines)
        throw std::invalid_argument("Bad argument in VVectorProvider getLines(). Argument is equal 0");
    const int capacity = count;
    int written = 0;
    for (;;) {
        while (counterCam + 1 < countVerticesCam) {
            if (written == capacity) {
                count = written;
                return true;
            }
            lines[written++] = lineOf(coords, counterCam, m_colors.photoLine);
            counterCam += 2;
        }
        countVerticesCam = counterCam = 0;
        if (cam_object) {
            // A camera hands out all its wedges in one block, so the second request gives 0 and
            // releases it.
            countVerticesCam = cam_object->getVertices(coords, colors);
            if (countVerticesCam > 0)
                continue;
            cam_object.reset();
        }
        cam_object = it++;
        if (!cam_object)
            break;
        // The style carries the mission's photo count, from which the camera's reset() sets its
        // footprint budget, so it has to be set first.
        cam_object->setDrawStyle(m_style);
        cam_object->reset();
        if (cam_object->images.empty()) {
            qDebug().noquote() << "Cam object visible" << cam_object->getVisible() << "Path" << cam_object->CalFile;
            // This clears the shared pointer, unlike the camera's own reset() above; the loop then
            // fetches the next camera.
            cam_object.reset();
        }
    }
    count = written;
    return written > 0;
}

// --- MissionSignVectorProvider ---

void MissionSignVectorProvider::reset(const vectorprovider::Planes&)
{
    headCounter = coneCounter = 0;
}

void MissionSignVectorProvider::reset(int)
{
    headCounter = coneCounter = 0;
}

// Hands out the cone first, then the ball, each with its own counter so that a full array can
// interrupt either. `triangles` must have room for `count` entries.
bool MissionSignVectorProvider::getTriangles(int& count, vectorprovider::Triangle* triangles)
{
    const SignShape& shape = signShape();
    const int capacity = count;
    int written = 0;
    auto emitTriangle = [&](const CVector3d& a, const CVector3d& b, const CVector3d& c, const SRGBA& color) {
        vectorprovider::Triangle& t = triangles[written++];
        t.vertices[0] = a;
        t.vertices[1] = b;
        t.vertices[2] = c;
        for (int i = 0; i < 3; ++i) {
            // Every vertex gets the same upward normal, whatever way its face points.
            t.normals[i] = CVector3d(0, 0, 1);
            t.colors[i] = color;
        }
    };
    // Puts the base at z = 0 and the apex at -2. The base corners lie about 0.085 from the axis,
    // so the base ends up inside the ball of radius 0.3.
    const CVector3d down(0, 0, -2);
    while (coneCounter < kConeTriangles) {
        if (written == capacity) {
            count = written;
            return true;
        }
        const auto& tri = shape.coneTriangles[size_t(coneCounter++)];
        emitTriangle(shape.cone[size_t(tri[0])] + down, shape.cone[size_t(tri[1])] + down,
                     shape.cone[size_t(tri[2])] + down, SRGBA(160, 160, 160, 255));
    }
    while (headCounter < kBallTriangles) {
        if (written == capacity) {
            count = written;
            return true;
        }
        const auto& tri = shape.ballTriangles[size_t(headCounter++)];
        emitTriangle(shape.ball[size_t(tri[0])], shape.ball[size_t(tri[1])], shape.ball[size_t(tri[2])],
                     SRGBA(255, 0, 0, 255));
    }
    count = written;
    return written > 0;
}
