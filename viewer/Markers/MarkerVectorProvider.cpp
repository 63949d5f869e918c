/*
 * Keeps the markers as entries and gives them out as triangles, lines and texts in batches. Each
 * get call reads the room in the caller's buffer from count, writes back how many items it stored,
 * and goes on from cursors kept between calls; reset puts these back to the start, so a pass is
 * one reset and then calls until false comes back. The number of vertices decides what an entry
 * yields: one makes a pin, two or more make a polyline. The same pin mesh also fills the vertex
 * buffer that the tools draw.
 */
#include "Markers/MarkerVectorProvider.h"

#include "RenderingEngine/RenderingEngine.h"

#include <QtMath>

namespace {

SRGBA rgba(const QColor& c)
{
    return SRGBA(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()), std::uint8_t(c.alpha()));
}

// The colour and the zero width are starting values for the overlay:
// MarkerVectorProvider::getTriangles overwrites both for each entry.
vectorprovider::Triangle triangle(const CVector3d& a, const CVector3d& b, const CVector3d& c, const SRGBA& color)
{
    vectorprovider::Triangle t;
    t.vertices[0] = a;
    t.vertices[1] = b;
    t.vertices[2] = c;
    for (int i = 0; i < 3; ++i) {
        t.normals[i] = CVector3d(0, 0, 1);
        t.colors[i] = color;
    }
    t.width = 0.0f;
    return t;
}

constexpr int kMeridians = 16;
constexpr int kRings = 7; // latitudes -67.5 ... 67.5 in steps of 22.5 degrees
constexpr double kHeadRadius = 0.3;
const CVector3d kHeadCentre(0, 0, 2);

// Meridians wrap at 16, so meridian 16 gives exactly the vertex of meridian 0 and the ball closes
// without a seam. Ring 3, meridian 0 has latitude and longitude 0 and lies at (0.3, 0, 2).
CVector3d headVertex(int ring, int meridian)
{
    const double lat = qDegreesToRadians(-67.5 + 22.5 * ring);
    const double lon = qDegreesToRadians(22.5 * (meridian % kMeridians));
    return kHeadCentre
        + CVector3d(std::cos(lat) * std::cos(lon), std::cos(lat) * std::sin(lon), std::sin(lat)) * kHeadRadius;
}

} // namespace

void StandardMarkerAppearance::getTriangles(QList<vectorprovider::Triangle>& triangles) const
{
    const SRGBA grey(160, 160, 160, 255);
    // Vertex 0 is the tip, on the marked point; 1 to 4 are the corners of a 0.12 wide square at
    // height 2. Four triangles make the sides, {1, 4, 2} and {4, 3, 2} the top. Corners run
    // counterclockwise seen from outside, in the head too.
    const CVector3d v[] = {{0, 0, 0}, {0.06, 0.06, 2}, {0.06, -0.06, 2}, {-0.06, -0.06, 2}, {-0.06, 0.06, 2}};
    const int body[6][3] = {{1, 4, 2}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {1, 0, 4}, {4, 3, 2}};
    for (const auto& t : body)
        triangles << triangle(v[t[0]], v[t[1]], v[t[2]], grey);

    const SRGBA red(255, 0, 0, 255);
    const CVector3d south = kHeadCentre - CVector3d(0, 0, kHeadRadius);
    const CVector3d north = kHeadCentre + CVector3d(0, 0, kHeadRadius);
    for (int m = 0; m < kMeridians; ++m)
        triangles << triangle(south, headVertex(0, m + 1), headVertex(0, m), red);
    // The six bands between the rings give 6 * 16 * 2 = 192 triangles, the two polar fans 16 each:
    // 224 together. A change of kRings or kMeridians must change kHeadTriangles as well.
    for (int r = 0; r + 1 < kRings; ++r)
        for (int m = 0; m < kMeridians; ++m) {
            triangles << triangle(headVertex(r, m), headVertex(r, m + 1), headVertex(r + 1, m + 1), red);
            triangles << triangle(headVertex(r, m), headVertex(r + 1, m + 1), headVertex(r + 1, m), red);
        }
    for (int m = 0; m < kMeridians; ++m)
        triangles << triangle(north, headVertex(kRings - 1, m), headVertex(kRings - 1, m + 1), red);
}

MarkerVectorProvider::MarkerVectorProvider() : markerApparance(std::make_unique<StandardMarkerAppearance>()) {}

void MarkerVectorProvider::addMarker(const CVector3d& at, const QString& name, const QColor& color, float width,
                                     bool showNames)
{
    markerList << Entry{{at}, name, color, width, showNames};
}

void MarkerVectorProvider::addMarkerAreal(const QVector<CVector3d>& coords, const QString& name,
                                          const QColor& color, float width, bool showNames)
{
    // The ring is not closed here: an area shows its last edge only if coords repeats the first
    // vertex at the end.
    markerList << Entry{coords, name, color, width, showNames};
}

void MarkerVectorProvider::setMarkerAppearance(IMarkerAppearance* appearance)
{
    // Deletes the former shape. The new one must not be null, since getTriangles uses it without a
    // check.
    markerApparance.reset(appearance);
}

// The clipping planes are ignored, so a pass gives out the entries wherever they lie.
void MarkerVectorProvider::reset(const vectorprovider::Planes&)
{
    currentMarker = currentPosition = currentMarkerAreal = currentMarkerArealPosition = textCounter = 0;
}

void MarkerVectorProvider::reset(int)
{
    reset(vectorprovider::Planes());
}

// Every point entry gets a copy of the pin moved to its vertex, all in the entry's colour.
bool MarkerVectorProvider::getTriangles(int& count, vectorprovider::Triangle* triangles)
{
    markerTriagnles.clear();
    markerApparance->getTriangles(markerTriagnles);
    // The smaller number wins, so a shape whose markerSize() exceeds what it really delivers is
    // not read past its end.
    const int pinSize = std::min(markerApparance->markerSize(), int(markerTriagnles.size()));
    const int capacity = count;
    int stored = 0;
    while (stored < capacity && currentMarker < markerList.size()) {
        const Entry& e = markerList[currentMarker];
        // Leaves an entry that is no point, or whose pin is complete. The position outlives the
        // call: with room for 100 triangles, one pin of 230 comes out as 100, 100 and 30, and the
        // fourth call returns false.
        if (e.markerCords.size() != 1 || currentPosition >= pinSize) {
            ++currentMarker;
            currentPosition = 0;
            continue;
        }
        vectorprovider::Triangle t = markerTriagnles[currentPosition++];
        for (int v = 0; v < 3; ++v) {
            t.vertices[v] = t.vertices[v] + e.markerCords.front();
            t.colors[v] = rgba(e.color);
        }
        t.width = e.width;
        triangles[stored++] = t;
    }
    count = stored;
    return stored > 0;
}

bool MarkerVectorProvider::getLines(int& count, vectorprovider::Line* lines)
{
    const int capacity = count;
    int stored = 0;
    while (stored < capacity && currentMarkerAreal < markerList.size()) {
        const Entry& e = markerList[currentMarkerAreal];
        // n vertices give n - 1 segments, so entries with one vertex or none are passed over here.
        if (currentMarkerArealPosition + 1 >= e.markerCords.size()) {
            ++currentMarkerAreal;
            currentMarkerArealPosition = 0;
            continue;
        }
        vectorprovider::Line& l = lines[stored++];
        l.vertices[0] = e.markerCords[currentMarkerArealPosition];
        l.vertices[1] = e.markerCords[currentMarkerArealPosition + 1];
        l.colors[0] = l.colors[1] = rgba(e.color);
        l.width = e.width;
        ++currentMarkerArealPosition;
    }
    count = stored;
    return stored > 0;
}

bool MarkerVectorProvider::getTexts(int& count, vectorprovider::Text* texts)
{
    const int capacity = count;
    int stored = 0;
    while (stored < capacity && textCounter < markerList.size()) {
        const Entry& e = markerList[textCounter++];
        // Without a vertex there is no place for the text. A hidden name, by contrast, is still
        // stored and counted, with show set to false.
        if (e.markerCords.isEmpty())
            continue;
        vectorprovider::Text& t = texts[stored++];
        t.text = e.name;
        t.insertionPoint = e.markerCords.front();
        t.show = e.showNames;
    }
    count = stored;
    return stored > 0;
}

MarkerAppearance MarkerAppearanceManager::getDefaultMarkerAppearance(RenderingEngine& renderingEngine)
{
    if (!defaultMarkerAppearance.vertexBuffer) {
        StandardMarkerAppearance pin;
        QList<vectorprovider::Triangle> triangles;
        pin.getTriangles(triangles);
        VertexDataBuilderPtr builder = renderingEngine.getVertexDataBuilder(int(triangles.size()) * 3);
        for (int i = 0; i < triangles.size(); ++i) {
            // The colour follows from the place in the list, so getTriangles must go on giving the
            // body before the head.
            const QColor color(i < StandardMarkerAppearance::kBodyTriangles ? QColor(Qt::gray) : QColor(Qt::red));
            for (const CVector3d& p : triangles[i].vertices)
                builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb(color);
        }
        defaultMarkerAppearance.vertexBuffer = renderingEngine.createVertexBuffer(builder);
        defaultMarkerAppearance.triangleCount = int(triangles.size());
    }
    return defaultMarkerAppearance;
}
