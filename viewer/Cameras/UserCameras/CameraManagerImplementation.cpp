/*
 * Edits a list of camera definitions and turns the current one into a glyph matrix and the camera
 * of its destination view. The slots that change its geometry store the new value first and then
 * call recalculate(), which fills cameraToGlobal for render() to draw with later.
 * currentCameraIndex may point at nothing, so hasCurrent() is asked before current() is used.
 * Definitions are kept relative to the global origin, which is added for the signals and
 * subtracted in the setters that take absolute coordinates. Loading a project takes the matrix as
 * stored.
 */
#include "Cameras/UserCameras/CameraManagerImplementation.h"

#include "Cameras/Camera.h"
#include "Common/SettingsTable.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometryQSSerializer.h"
#include "VelkorGeometry/GeometrySettingsCodecs.h"
#include "Views/View.h"

#include <QDebug>
#include <QSettings>
#include <QSignalBlocker>

#include <cmath>
#include <utility>

namespace {

const QString kGroup = QStringLiteral("CameraManager");

// The manager's scalar keys; the definitions and the glyph are arrays beside them.
struct StoredState {
    // -1 means that no definition is current, as in the manager itself.
    int currentCameraIndex = -1;
    bool isCameraCalculated = false;
    CMatrix3d cameraToGlobal;
    int defaultViewIdForNewCamera = 0;
    CVector3d globalOrigin;
};

// Gets no group name, unlike the table of CameraDefinition; both callers have kGroup open when
// they use it.
const SettingsTable<StoredState>& stateTable()
{
    static const SettingsTable<StoredState> table({
        SettingsField(QStringLiteral("currentCameraIndex"), &StoredState::currentCameraIndex),
        SettingsField(QStringLiteral("isCameraCalculated"), &StoredState::isCameraCalculated),
        SettingsField(QStringLiteral("cameraToGlobal"), &StoredState::cameraToGlobal).storedBy<Matrix3dSettingsCodec>(),
        SettingsField(QStringLiteral("defaultViewIdForNewCamera"), &StoredState::defaultViewIdForNewCamera),
        SettingsField(QStringLiteral("globalOrigin"), &StoredState::globalOrigin).storedBy<Vector3dSettingsCodec>(),
    });
    return table;
}

template <size_t N>
void writeVectors(QSettings& qs, const QString& name, const std::array<CVector3d, N>& vectors)
{
    qs.beginWriteArray(name, int(N));
    for (size_t i = 0; i < N; ++i) {
        qs.setArrayIndex(int(i));
        GeometryQSSerializer::writeVector3d(vectors[i], QStringLiteral("vec"), qs);
    }
    // Without this the keys written next would land inside the array.
    qs.endArray();
}

// A stored glyph of another size than ours is not ours: the built-in one stays.
template <size_t N>
void readVectors(QSettings& qs, const QString& name, std::array<CVector3d, N>& vectors)
{
    // An absent array reads as size 0, which fails the size test too and leaves the vectors alone.
    const int size = qs.beginReadArray(name);
    if (size == int(N))
        for (size_t i = 0; i < N; ++i) {
            qs.setArrayIndex(int(i));
            // An entry that yields no vector keeps the value already there, which
            // readFromSettings() has set to the built-in one.
            vectors[i] = GeometryQSSerializer::readVector3d(QStringLiteral("vec"), qs).value_or(vectors[i]);
        }
    qs.endArray();
}

} // namespace

// Three vertices to a triangle, seven triangles. Their order matters to render(), which gives the
// first twelve vertices, the four sides, a fainter colour than the rest.
const std::array<CVector3d, 21> CameraManagerImplementation::kGlyphTriangles{{
    {0, 0, 0}, {-1, 1, -1}, {-1, -1, -1},       // left side
    {0, 0, 0}, {1, -1, -1}, {1, 1, -1},         // right side
    {0, 0, 0}, {1, 1, -1}, {-1, 1, -1},         // top side
    {0, 0, 0}, {-1, -1, -1}, {1, -1, -1},       // bottom side
    {-1, -1, -1}, {1, 1, -1}, {-1, 1, -1},      // upper screen half
    {-1, -1, -1}, {1, -1, -1}, {1, 1, -1},      // lower screen half
    {-0.5, 1, -1}, {0.5, 1, -1}, {0, 1.5, -1},  // up arrow
}};

// Vertex pairs: four edges from the apex to the corners of the screen.
const std::array<CVector3d, 8> CameraManagerImplementation::kGlyphLines{{
    {0, 0, 0}, {-1, -1, -1}, {0, 0, 0}, {1, -1, -1}, {0, 0, 0}, {1, 1, -1}, {0, 0, 0}, {-1, 1, -1},
}};

CameraManagerImplementation::CameraManagerImplementation(FunctionContext* context) : context(context)
{
    // cameraParamsChanged carries a CameraDefinition by value; registering the type makes it known
    // to Qt's meta-type system as a signal argument.
    qRegisterMetaType<CameraDefinition>();
}

// Keeps the order of the list, so a position in the result is also an index into cameras.
QStringList CameraManagerImplementation::names() const
{
    QStringList list;
    for (const CameraDefinition& c : cameras)
        list << c.name;
    return list;
}

// Works on a copy, so the stored definition stays relative. The origin is a parameter because
// readFromSettings() passes the one read from the project, the other callers the context's.
CameraDefinition CameraManagerImplementation::inAbsolute(const CameraDefinition& definition,
                                                         const CVector3d& origin) const
{
    CameraDefinition absolute = definition;
    absolute.position = definition.position + origin;
    absolute.target = definition.target + origin;
    return absolute;
}

// --- definitions ---

void CameraManagerImplementation::newCamera()
{
    const QStringList taken = names();
    int n = 1;
    // With "Camera 1" and "Camera 3" taken, n stops at 2. The names are compared with the word in
    // its translated form.
    while (taken.contains(tr("Camera") + QStringLiteral(" %1").arg(n)))
        ++n;
    CameraDefinition definition;
    definition.name = tr("Camera") + QStringLiteral(" %1").arg(n);
    definition.destinationViewId = defaultViewIdForNewCamera;
    definition.roll = 0.0;
    definition.angle = 20.0;
    // Saved before the new definition drives the view, so that removeCurrentCamera() has a state
    // to restore.
    if (IToolViewPtr view = context->getViewManager().getView(definition.destinationViewId))
        view->getCamera().save();
    // Taken before the append, so it is the index the new definition will have: 2 when two exist
    // already.
    currentCameraIndex = int(cameras.size());
    cameras.append(definition);
    // The names go out first, so that a receiver can know the new name before it is told to select
    // it.
    emit cameraNamesChanged(names());
    emit selectCamera(definition.name);
}

// Stores both points as they come, without subtracting the origin as setCameraPosition() and
// setCameraTarget() do.
void CameraManagerImplementation::setCurrentCamera(const CVector3d& position, const CVector3d& target)
{
    if (!hasCurrent())
        return;
    current().position = position;
    current().target = target;
    emit cameraParamsChanged(inAbsolute(current(), context->getGlobalOrigin()));
    recalculate();
}

void CameraManagerImplementation::setCurrentCamera(int index)
{
    currentCameraIndex = index;
    if (cameras.isEmpty()) {
        // Holds back the two signals of newCamera(), which also sets currentCameraIndex to 0
        // whatever index was asked for. The blocker ends with this block, so cameraParamsChanged
        // below does go out.
        const QSignalBlocker quiet(this);
        newCamera();
    }
    // An index outside the list, such as -1, stays stored but selects nothing.
    if (!hasCurrent())
        return;
    emit cameraParamsChanged(inAbsolute(current(), context->getGlobalOrigin()));
    recalculate();
}

void CameraManagerImplementation::removeCurrentCamera()
{
    if (!hasCurrent())
        return;
    // Has to come before removeAt(): afterwards the index would point at another definition or
    // past the end.
    if (IToolViewPtr view = context->getViewManager().getView(current().destinationViewId))
        view->getCamera().restore();
    cameras.removeAt(currentCameraIndex);
    currentCameraIndex = -1;
    // Index and flag are both cleared before the signals, so a slot that calls back finds no
    // current camera. The old flag is kept to tell whether a glyph was there to wipe.
    const bool drawn = std::exchange(isCameraCalculated, false);
    emit cameraNamesChanged(names());
    emit selectCamera(QString());
    if (drawn)
        context->getRenderingEngine().repaint(); // its glyph goes from the other views now
}

// An index outside the list is ignored, and no signal reports the new name.
void CameraManagerImplementation::setCameraName(int index, const QString& newName)
{
    if (index >= 0 && index < cameras.size())
        cameras[index].name = newName;
}

void CameraManagerImplementation::setCameraPosition(const CVector3d& position)
{
    if (!hasCurrent())
        return;
    // The reverse of inAbsolute(): with the origin at (1000, 0, 0), an absolute (1010, 5, 2) is
    // stored as (10, 5, 2).
    current().position = position - context->getGlobalOrigin();
    recalculate();
}

void CameraManagerImplementation::setCameraTarget(const CVector3d& target)
{
    if (!hasCurrent())
        return;
    current().target = target - context->getGlobalOrigin();
    recalculate();
}

void CameraManagerImplementation::setCameraAngle(double angle)
{
    if (!hasCurrent())
        return;
    current().angle = angle;
    recalculate();
}

void CameraManagerImplementation::setCameraRoll(double roll)
{
    if (!hasCurrent())
        return;
    current().roll = roll;
    recalculate();
}

void CameraManagerImplementation::setDestinationViewId(int viewId)
{
    if (hasCurrent()) {
        current().destinationViewId = viewId;
        recalculate();
    }
    // Set without a current definition too, so that the next newCamera() starts with this view.
    defaultViewIdForNewCamera = viewId;
}

// The glyph: the apex at the position, the screen (z = -1) in the target's plane, as high
// as the viewing angle spans there and 4/3 as wide, turned by the roll. A definition whose
// target is its position has no direction: it keeps the glyph and the view camera it had
// (the define-camera tool moves the target with the next mouse movement).
void CameraManagerImplementation::recalculate()
{
    // Not checked here: each caller makes sure of hasCurrent() first.
    const CameraDefinition& c = current();
    const CVector3d d = c.target - c.position;
    const double length = d.GetLength();
    // Written as a negation so that a NaN length is turned away together with zero.
    if (!(length > 0.0))
        return;
    const CVector3d direction = d * (1.0 / length);
    CVector3d up(0, 0, 1);
    // Within about 26 degrees of the vertical, Z lies too close to the view direction for a steady
    // cross product, so Y takes over. Looking straight down with d = (0, 0, -10), the dot product
    // is -1, and x then comes out along +X and y along +Y.
    if (std::fabs(direction.DotProduct(up)) > 0.9)
        up = CVector3d(0, 1, 0);
    const double vf = std::atan(c.angle / 2.0 * M_PI / 180.0) * length;
    const double hf = 4.0 / 3.0 * vf;
    // x is perpendicular to d and up, y to x and d. Each is normalised before it is scaled,
    // because the cross products bring lengths of their own.
    const CVector3d x = d.CrossProduct(up).GetNormalized() * hf;
    const CVector3d y = x.CrossProduct(d).GetNormalized() * vf;
    // Left at full length, so that local z = -1 lands on position + d, which is the target.
    const CVector3d z = d * -1.0;

    CMatrix3d frame;
    frame.SetXAxis(x);
    frame.SetYAxis(y);
    frame.SetZAxis(z);
    frame.SetTranslation(c.position);
    // The roll stands on the right, so it turns the glyph about its own z axis before the frame
    // places it; the apex stays at the position.
    cameraToGlobal = frame * CMatrix3d(CQuaternion(c.roll * M_PI / 180.0, CVector3d(0, 0, 1)));
    isCameraCalculated = true;
    context->getRenderingEngine().repaint();

    if (IToolViewPtr view = context->getViewManager().getView(c.destinationViewId)) {
        context->getDocument().disablePage(c.destinationViewId);
        // The y axis of the matrix after the roll. It still carries the glyph's scale, so it is
        // not a unit vector.
        const CVector3d rolledUp(cameraToGlobal.m_Matrix[4], cameraToGlobal.m_Matrix[5], cameraToGlobal.m_Matrix[6]);
        view->getCamera().setCamera(c.position, direction, rolledUp, c.angle);
    }
}

// --- drawing ---

void CameraManagerImplementation::render(RenderingEngine& engine, View& view)
{
    // The destination view looks out from the apex, where the pyramid would cover its own picture.
    if (!isCameraCalculated || !hasCurrent() || view.getViewId() == current().destinationViewId)
        return;
    // Stays in force until exitLocalCoordinateSystem(), so a return added in between would have to
    // call that too.
    engine.enterLocalCoordinateSystem(cameraToGlobal.m_Matrix);
    QColor line(255, 255, 75);
    QColor side = line;
    side.setAlphaF(0.1f);
    QColor screen = line;
    screen.setAlphaF(0.5f);

    VertexDataBuilderPtr faces = engine.getVertexDataBuilder(21);
    // Vertices 0 to 11 are the sides, at a tenth of full opacity; 12 to 20, the two screen halves
    // and the arrow, get half.
    for (size_t i = 0; i < triangles.size(); ++i)
        faces->xyz(float(triangles[i].m_X), float(triangles[i].m_Y), float(triangles[i].m_Z))
            .rgba(i < 12 ? side : screen);
    VertexBufferPtr facesBuffer = engine.createVertexBuffer(faces);
    engine.enableTransparency();
    engine.drawTriangles(facesBuffer, 7);
    engine.disableTransparency();

    VertexDataBuilderPtr edges = engine.getVertexDataBuilder(8);
    for (const CVector3d& v : lines)
        edges->xyz(float(v.m_X), float(v.m_Y), float(v.m_Z)).rgba(line);
    // The count is in lines, not vertices: 4 from 8 vertices, like the 7 triangles from 21 above.
    engine.drawLines(engine.createVertexBuffer(edges), 4);
    engine.exitLocalCoordinateSystem();
}

// --- project ---

void CameraManagerImplementation::writeToSettings(QSettings& qs)
{
    qs.beginGroup(kGroup);
    qs.beginWriteArray(QStringLiteral("cameras"), int(cameras.size()));
    for (int i = 0; i < cameras.size(); ++i) {
        qs.setArrayIndex(i);
        cameras[i].writeToSettings(qs);
    }
    qs.endArray();
    // Filled by position, so the values must keep the order of StoredState's members.
    const StoredState state{currentCameraIndex, isCameraCalculated, cameraToGlobal, defaultViewIdForNewCamera,
                            context->getGlobalOrigin()};
    stateTable().write(state, qs);
    writeVectors(qs, QStringLiteral("triangles"), triangles);
    writeVectors(qs, QStringLiteral("lines"), lines);
    qs.endGroup();
}

void CameraManagerImplementation::readFromSettings(QSettings& qs)
{
    qDebug() << "CameraManager::readFromSettings";
    cameras.clear();
    // Back to the built-in glyph first, so that readVectors() falls back on it and not on the
    // glyph of the project before.
    triangles = kGlyphTriangles;
    lines = kGlyphLines;
    StoredState state;
    qs.beginGroup(kGroup);
    const int count = qs.beginReadArray(QStringLiteral("cameras"));
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        CameraDefinition definition;
        definition.readFromSettings(qs);
        cameras.append(definition);
    }
    qs.endArray();
    stateTable().read(state, qs);
    readVectors(qs, QStringLiteral("triangles"), triangles);
    readVectors(qs, QStringLiteral("lines"), lines);
    qs.endGroup();

    // Taken over as stored. With an index of 3 and two definitions, hasCurrent() is false, so
    // nothing is selected below and render() draws nothing.
    currentCameraIndex = state.currentCameraIndex;
    isCameraCalculated = state.isCameraCalculated;
    cameraToGlobal = state.cameraToGlobal;
    defaultViewIdForNewCamera = state.defaultViewIdForNewCamera;
    emit cameraNamesChanged(names());
    if (hasCurrent()) {
        emit selectCamera(current().name);
        // Uses the origin read along with the definitions, where the other emitters ask the
        // context.
        emit cameraParamsChanged(inAbsolute(current(), state.globalOrigin));
    }
}
