/*
 * Keeps the profile's points, up direction and height, and turns them into a ProfileShape whenever
 * geometry is asked for. The width, the on and defined flags and the two view ids are read from
 * the shared settings, so changes made there take effect at the next call. Placing goes from
 * setVector through the point edits and the width to finish; the edits and finish call refresh,
 * which aims the destination view at the unrolled profile once that view is separate from the
 * source. Conversions to and from camera coordinates use the camera saved at the last aiming.
 */
#include "CrossSections/ProfilerManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Common/SettingsTable.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <climits>
#include <QColor>
#include <QDebug>
#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("ProfilerManager");
const QString kPoints = QStringLiteral("Points");
const QString kPoint = QStringLiteral("point");

CrossSectionSettings& settings()
{
    return appstate.crossSectionSettings;
}

// Drops the depth of a camera-space point, so that distances are measured as they appear on the
// screen.
CVector3d flat(const CVector3d& p)
{
    return CVector3d(p.m_X, p.m_Y, 0.0);
}

} // namespace

// A default camera stands in until setProfileCamera has run, so the camera conversions have an
// object to work with from the start.
ProfilerManagerImplementation::ProfilerManagerImplementation(Renderer& renderer)
    : renderer(renderer), profileCamera(CameraPtr::create())
{
}

// Built anew on each call, with the width taken from the settings at that moment.
ProfileShape ProfilerManagerImplementation::shape() const
{
    return ProfileShape{m_points, m_up, m_height, settings().width};
}

// --- placing ---

void ProfilerManagerImplementation::refresh() const
{
    // While the profile is placed in its own destination view there is nothing to aim: turning
    // that view would take away the picture the user is clicking in.
    if (getViewId() == -1)
        return;
    if (const ViewPtr view = renderer.getView(getViewId()))
        setProfileCamera(*view);
}

void ProfilerManagerImplementation::setVector(const CVector3d& cameraDir, const CVector3d& start, View& currentView)
{
    CrossSectionSettings& s = settings();
    s.FromView_id = currentView.getViewId();
    // The source is unlinked if it follows the destination, and the destination in any case,
    // before the two show different things.
    if (renderer.ifViewExists(s.FromView_id) && renderer.getLinkedViewId(s.FromView_id) == s.ToView_id)
        renderer.unlinkView(s.FromView_id);
    renderer.unlinkView(s.ToView_id);
    s.isCrossSectionDefined = true;
    s.isBrokenSectionOn = true;
    // A zero direction gives a zero up vector, with which segments() finds no usable slab.
    m_up = cameraDir.GetLength() > 0.0 ? cameraDir.GetNormalized() : CVector3d();
    // The second copy is the moving vertex that editLastPoint overwrites. Until it moves away the
    // segment has zero length and is left out of the shape.
    m_points = {start, start};
    // With no preview points the box is empty and the profile gets no height.
    const SDoubleBBox box = renderer.getScanScene().getBoundingBoxInLocalSpace(currentView.camera->getGlobalToCamera());
    m_height = box.m_ZMax >= box.m_ZMin ? box.m_ZMax - box.m_ZMin : 0.0;
}

void ProfilerManagerImplementation::addPoint(const CVector3d& point)
{
    m_points.append(point);
    refresh();
}

void ProfilerManagerImplementation::removeLastPoint()
{
    if (m_points.isEmpty())
        return;
    m_points.removeLast();
    refresh();
}

void ProfilerManagerImplementation::editLastPoint(const CVector3d& point)
{
    if (m_points.isEmpty())
        return;
    m_points.last() = point;
    refresh();
}

void ProfilerManagerImplementation::editWidth(const CVector3d& point, View& currentView)
{
    // The width is measured from the last segment, which needs two points.
    if (m_points.size() < 2)
        return;
    // Works on the last two vertices and the pointer in camera space without depth. A pointer 3
    // units from the line gives a width of 6, since a slab reaches half its width to either side.
    // The old width stays if the two vertices coincide on the screen.
    const CMatrix3d& G = currentView.camera->getGlobalToCamera();
    const CVector3d a = flat(G * m_points[m_points.size() - 1]);
    const CVector3d b = flat(G * m_points[m_points.size() - 2]);
    const CVector3d p = flat(G * point);
    // A last segment seen end-on gives no line to measure from.
    if ((a - b).GetLength() > 0.0)
        settings().width = 2 * GeometricProc::PointLineDistance(a, b, p, nullptr);
    refresh();
}

void ProfilerManagerImplementation::finish()
{
    CrossSectionSettings& s = settings();
    // With one view as both source and destination, getViewId() gives -1 and refresh would do
    // nothing. Clearing the source first makes that view count as the destination.
    if (s.ToView_id == s.FromView_id)
        s.FromView_id = -1;
    refresh();
}

void ProfilerManagerImplementation::removeProfile()
{
    removeProfileByViewId(settings().ToView_id);
}

void ProfilerManagerImplementation::removeProfileByViewId(int viewId)
{
    CrossSectionSettings& s = settings();
    // Does nothing unless a profile is on and shown in this very view, so it may be called for
    // other views or when no profile exists.
    if (!s.isBrokenSectionOn || !s.isCrossSectionDefined || viewId != s.ToView_id)
        return;
    if (IRendererDocument* document = renderer.getNeighbours().document)
        document->disablePage(viewId);
    // setProfileCamera leaves the rotation locked, so the lock is released before the view is
    // turned back to the top.
    renderer.unlockCameraRotation(viewId);
    renderer.setCameraTop(viewId);
    // Cleared before the zoom and the redraw, so that isEnabled() and getViewId() already report
    // no profile while those run.
    s.isBrokenSectionOn = false;
    s.isCrossSectionDefined = false;
    s.FromView_id = -1;
    renderer.zoomAll(viewId);
    renderer.requestFullRender(viewId, false);
    m_points.clear();
}

void ProfilerManagerImplementation::setProfileCamera(View& view) const
{
    const int id = view.getViewId();
    if (view.camera->getProjection() != CAMERA_PROJECTION_ORTHO)
        view.camera->setProjection(CAMERA_PROJECTION_ORTHO);
    // The box is in unrolled coordinates, the same in which drawWithProfile places the segments.
    renderer.zoomBoundingBox(getBoundingBoxInProfileCoords(), id);
    // An earlier refresh may have locked the rotation; it is released for the turn and locked
    // again after it.
    renderer.unlockCameraRotation(id);
    renderer.setCameraRight(id);
    renderer.lockCameraRotation(id);
    // A separate camera object, taken after the zoom and the turn. The camera conversions use it
    // instead of asking the view.
    profileCamera = CameraPtr::create(*view.camera);
}

// --- queries ---

bool ProfilerManagerImplementation::isEnabled() const
{
    // True from setVector on, also while the profile is still being placed; getViewId() is
    // stricter.
    return settings().isBrokenSectionOn;
}

int ProfilerManagerImplementation::getViewId() const
{
    const CrossSectionSettings& s = settings();
    // Source 1 and destination 2 give 2. Source 2 and destination 2 give -1 until finish() sets
    // the source to -1, and 2 from then on.
    return s.isBrokenSectionOn && s.isCrossSectionDefined && s.ToView_id != s.FromView_id ? s.ToView_id : -1;
}

int ProfilerManagerImplementation::getFromViewId() const
{
    return settings().FromView_id;
}

SDoubleBBox ProfilerManagerImplementation::getBoundingBoxInProfileCoords() const
{
    return shape().boxInProfileCoords();
}

SDoubleBBox ProfilerManagerImplementation::getBoundingBoxInGlobalCoords() const
{
    return shape().boxInGlobalCoords();
}

double ProfilerManagerImplementation::getShiftOnZAxis() const
{
    // The profile's origin is the middle of its unrolled length, so this is the global Z of the
    // polyline's midpoint, or 0 without segments.
    return getGlobalFromProfileCoords(CVector3d()).m_Z;
}

CVector3d ProfilerManagerImplementation::getProfileFromGlobalCoords(const CVector3d& global) const
{
    return shape().profileFromGlobal(global);
}

CVector3d ProfilerManagerImplementation::getGlobalFromProfileCoords(const CVector3d& profile) const
{
    const ProfileShape s = shape();
    if (s.segments().isEmpty()) {
        qDebug() << "ProfilerManagerImplementation::getGlobalFromProfileCoords exception";
        return CVector3d();
    }
    return s.globalFromProfile(profile);
}

CVector3d ProfilerManagerImplementation::getCameraFromGlobalCoords(const CVector3d& global) const
{
    // Two steps: through the slab that holds the point into the unrolled profile, then through the
    // saved camera. getGlobalFromCameraCoords takes them in reverse.
    return profileCamera->getGlobalToCamera() * getProfileFromGlobalCoords(global);
}

CVector3d ProfilerManagerImplementation::getGlobalFromCameraCoords(const CVector3d& camera) const
{
    return getGlobalFromProfileCoords(profileCamera->getCameraToGlobal() * camera);
}

ProfileContainment ProfilerManagerImplementation::profileContainment() const
{
    // A snapshot with the points and width of this moment; a caller that wants later edits has to
    // ask again.
    return shape().containment();
}

// --- drawing ---

void ProfilerManagerImplementation::drawWithProfile(RenderingEngine& engine, int primitive,
                                                    const VertexBufferPtr& buffer, int count) const
{
    // The whole buffer is drawn once per segment, moved to that segment's unrolled place and cut
    // to its slab, so three segments mean three draws. The vertices are expected in global
    // coordinates.
    for (const ProfileShape::Segment& s : shape().segments()) {
        engine.enterLocalCoordinateSystem(s.globalToSegment.m_Matrix);
        engine.setClippingPlanes(QList<CPlane>(s.planes.begin(), s.planes.end()));
        switch (primitive) {
        case 0: engine.drawPoints(buffer, count); break;
        case 1: engine.drawLines(buffer, count); break;
        default: engine.drawTriangles(buffer, count); break;
        }
        // Undone for each segment, so that neither its planes nor its transform carry over to the
        // next one or to later drawing.
        engine.resetClippingPlanes();
        engine.exitLocalCoordinateSystem();
    }
}

void ProfilerManagerImplementation::drawLinesWithProfile(RenderingEngine& engine, const VertexBufferPtr& buffer,
                                                         int lineCount) const
{
    drawWithProfile(engine, 1, buffer, lineCount);
}

void ProfilerManagerImplementation::render(RenderingEngine& engine, View& view)
{
    const CrossSectionSettings& s = settings();
    const int id = view.getViewId();
    if (!s.isBrokenSectionOn || (id != s.FromView_id && id != s.ToView_id))
        return;
    // In the source view the slabs are drawn where they stand in space, also when source and
    // destination are still the same view.
    const bool unrolled = id == s.ToView_id && id != s.FromView_id;
    const CVector3d up = m_up * (m_height / 2);
    for (const ProfileShape::Segment& seg : shape().segments()) {
        const CVector3d across = seg.side * -(s.width / 2); // (next - prev) x up
        const CVector3d& a = seg.prev;
        const CVector3d& b = seg.next;
        // Corners 0 to 3 go round the face on one side of the slab, 4 to 7 round the opposite one;
        // the loops below rely on this order.
        const CVector3d c[8] = {a + across - up, b + across - up, b + across + up, a + across + up,
                                a - across - up, b - across - up, b - across + up, a - across + up};
        // Two faces with four edges of two ends each make 2 * 4 * 2 = 16 vertices, or 8 lines. The
        // modulo closes a face: k = 3 joins corner 3 to corner 0.
        VertexDataBuilderPtr builder = engine.getVertexDataBuilder(16);
        for (int face = 0; face < 2; ++face)
            for (int k = 0; k < 4; ++k)
                for (const CVector3d& p : {c[face * 4 + k], c[face * 4 + (k + 1) % 4]})
                    builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb(QColor(Qt::yellow));
        const VertexBufferPtr lines = engine.createVertexBuffer(builder);
        if (unrolled) {
            engine.enterLocalCoordinateSystem(seg.globalToSegment.m_Matrix);
            engine.drawLines(lines, 8);
            engine.exitLocalCoordinateSystem();
        } else {
            engine.drawLines(lines, 8);
        }
    }
}

// --- project ---

void ProfilerManagerImplementation::writeToSettings(QSettings& qs)
{
    // Stores the points, up direction and height. The width and the view ids belong to the shared
    // settings and are not written here.
    qs.beginGroup(kGroup);
    qs.beginWriteArray(kPoints, int(m_points.size()));
    for (int i = 0; i < m_points.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeVector3d(m_points[i], kPoint, qs);
    }
    qs.endArray();
    GeometryQSSerializer::writeVector3d(m_up, QStringLiteral("upDirection"), qs);
    qs.setValue(QStringLiteral("height"), m_height);
    qs.endGroup();
}

void ProfilerManagerImplementation::readFromSettings(QSettings& qs)
{
    qDebug() << "ProfilerManagerImplementation::readFromSettings";
    qs.beginGroup(kGroup);
    const int count = qs.beginReadArray(kPoints);
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        // Reading ends at the first entry without an x value, whatever count the array claims; an
        // entry that has one but cannot be read as a vector is skipped.
        if (!qs.contains(kPoint + QStringLiteral("_x")))
            break;
        if (const auto point = GeometryQSSerializer::readVector3d(kPoint, qs))
            m_points.append(*point);
    }
    qs.endArray();
    // A missing or unreadable up direction leaves the current one in place, and the height below
    // is treated the same way.
    m_up = GeometryQSSerializer::readVector3d(QStringLiteral("upDirection"), qs).value_or(m_up);
    m_height = SettingsIO::realNumber(qs, QStringLiteral("height")).value_or(m_height);
    qs.endGroup();
}
