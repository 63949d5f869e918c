/*
 * Builds the rows of a loaded mission and carries their ticks to the objects that are drawn.
 * populateMission makes the subtree while the mission node is still outside the group, then enters
 * it in one announced insertion. A tick arrives at setData and runs down the rows through the
 * virtual applyVisible, which sets flags and bound objects; repainting is done once, by the row
 * that was ticked. Camera, trajectory and track rows hold plain pointers into the Mission, so its
 * elements must stay in place while the rows live. Picture and video rows open their media through
 * customAction.
 */
#include "ProjectManager/Tree/MissionNodes.h"

#include "Common/LocalPath.h"
#include "ProjectManager/Tree/IMissionTreeHost.h"
#include "ProjectManager/Tree/IProjectTreeHost.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/treeModel.h"

#include "Missions/PhotoFiles.h"
#include "Missions/Windows/PhotoWindow.h"
#include "Settings/ViewerState.h"

#include <QFileInfo>
#include <QMenu>

namespace {

QString number(double v)
{
    // Six significant digits, not six decimals: 1234567.0 becomes "1.23457e+06" and 345678.25
    // becomes "345678".
    return QString::number(v, 'g', 6);
}

QString vec(const double3& v, int prec = 6, bool z = true)
{
    return QString::fromStdString(v.AsString(prec, z));
}

QString text(const std::string& s)
{
    // Decodes the bytes in the system's 8-bit encoding and, through c_str(), stops at the first
    // zero byte.
    return QString::fromLocal8Bit(s.c_str());
}

missionsNode* addRow(node* parent, const QString& name, const QString& value = QString())
{
    return new missionsNode(name, value, parent);
}

// The directory part of a path in which "/" and "\" both separate, with "/" separators;
// "." without any separator.
QString directoryPart(QString path)
{
    // path is a copy, so it can be rewritten. "C:\a\b.jpg" gives "C:/a", "/b.jpg" gives "/" and
    // "a/b/" gives "a/b", since whatever follows the last separator counts as the file name, even
    // when it is empty.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString fileNamePart(QString path)
{
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

void listSbetPoint(node* track, const sbetrec& r, bool withGeographic, bool sixDecimals = true)
{
    missionsNode* time = addRow(track, QStringLiteral("GPS time"), QString::asprintf("%.3lf", r.gpstime));
    if (withGeographic)
        addRow(time, QStringLiteral("Lat Lon Alt"),
            sixDecimals ? QString::asprintf("%.6lf %.6lf %.6lf", r.latitude, r.longitude, r.altitude)
                        : QString::asprintf("%lf %lf %lf", r.latitude, r.longitude, r.altitude));
    addRow(time, QStringLiteral("X Y Z"), QString::asprintf("%.3lf %.3lf %.3lf", r.x, r.y, r.z));
}

} // namespace

// --- missionsNode ---

missionsNode::missionsNode(const QString& nm, const QString& value, node* parent)
    : node(nm, parent, parent ? parent->model : nullptr), internalValue(value)
{
    type = QStringLiteral("mission_node");
    nodeFlag = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // A row enters its parent on construction, so callers such as addRow need no addChild. No
    // insertion is announced here; populateMission announces the finished subtree as a whole.
    if (parent)
        parent->addChild(this);
}

QVariant missionsNode::data(int column)
{
    switch (column) {
    // picturePath searches this text for "Directory :", so the separator can't be changed here
    // alone.
    case nameCol: return name + QStringLiteral(" :  ") + internalValue;
    case valueCol: return internalValue;
    case visCol: return getSelectionType();
    default: return QVariant();
    }
}

int missionsNode::getSelectionType()
{
    if (childCount() == 0)
        return isVisible ? int(Qt::Checked) : int(Qt::Unchecked);
    return getVisualStateBasedOnChildren().toInt();
}

IMissionTreeHost* missionsNode::missionHost() const
{
    // Null without a model, and the host may have no mission host either, so callers check the
    // result.
    return model ? model->host().missionHost() : nullptr;
}

namespace {

// The row's children changed: a report over two or more rows makes the tree views repaint
// all they show, so the rows further down need no report of their own (one per row would
// cost a tree of ten thousand rows minutes).
void reportSubtree(treeModel& model, node* n)
{
    model.reportChildrenChanged(n);
}

} // namespace

void applyVisibleToChildren(node* n, bool v)
{
    // A mission row takes the tick by its own override, which goes on to the rows below it;
    // another node gets the flag and nothing below it is visited.
    for (node* c : n->childs)
        if (auto* m = dynamic_cast<missionsNode*>(c))
            m->applyVisible(v);
        else
            c->isVisible = v;
}

// Reports the row, then the rows below it, then each ancestor short of the root, because an
// ancestor's check box is worked out from its children. A row not yet in the tree has a
// childNumber() below 0 and nothing to report.
void missionsNode::repaint()
{
    if (!model || childNumber() < 0)
        return;
    model->reportRowChanged(this);
    reportSubtree(*model, this);
    for (node* up = parentNode; up && up != model->getRoot(); up = up->parentNode)
        model->reportRowChanged(up);
}

bool missionsNode::tickDrawn(bool v)
{
    applyVisible(v);
    repaint();
    if (IMissionTreeHost* host = missionHost())
        host->missionVisibleChanged();
    return true;
}

void missionsNode::applyVisible(bool v)
{
    isVisible = v;
    // A direct child gets its flag without its own applyVisible being called; that dispatch starts
    // one level further down. No bound row is passed over by this, as the mission's subtree has
    // bound rows only directly below the mission and below trajectories.
    for (node* c : childs) {
        c->isVisible = v;
        applyVisibleToChildren(c, v);
    }
}

bool missionsNode::setData(int column, const QVariant& value)
{
    switch (column) {
    case nameCol:
        name = value.toString();
        return true;
    case valueCol:
        internalValue = value.toString();
        return true;
    case visCol:
        // The host is not told, since a plain row is bound to no drawn object.
        applyVisible(value.toBool());
        repaint();
        return true;
    default: return false;
    }
}

QMenu* missionsNode::createMenu(QWidget*)
{
    return new QMenu();
}

// --- boundMissionNode ---

template <class T>
void boundMissionNode<T>::applyVisible(bool v)
{
    this->isVisible = v;
    // bound is used unchecked and must not be null. The base version is not called: here the
    // direct children are dispatched through their own overrides, which is how a trajectory's tick
    // reaches its track objects.
    bound->setVisible(v);
    applyVisibleToChildren(this, v);
}

template <class T>
bool boundMissionNode<T>::setData(int column, const QVariant& value)
{
    return column == node::visCol ? this->tickDrawn(value.toBool()) : missionsNode::setData(column, value);
}

template <class T>
void boundMissionNode<T>::setNodeVisible(bool value)
{
    // Sets the object alone; the row's flag, the rows below it and the views are left as they are.
    bound->setVisible(value);
}

// The member functions are defined here and not in the header, so a type used elsewhere must be
// instantiated in this list or it will not link.
template class boundMissionNode<CameraInfo>;
template class boundMissionNode<sbetTrajectoryLine>;
template class boundMissionNode<trjTrajectoryLine>;
template class boundMissionNode<sbetTrajectory>;
template class boundMissionNode<trjTrajectory>;

// --- templateMissionNode ---

template <class T>
void templateMissionNode<T>::applyVisible(bool v)
{
    // Ticking a track on below a hidden trajectory makes the trajectory object visible too, while
    // the other tracks keep their state. Ticking off leaves the parent alone, as its other
    // children may still be on.
    if (v && this->parentNode)
        this->parentNode->setNodeVisible(true);
    boundMissionNode<T>::applyVisible(v);
}

template class templateMissionNode<CameraInfo>;
template class templateMissionNode<sbetTrajectoryLine>;
template class templateMissionNode<trjTrajectoryLine>;

// --- trajectoryNode ---

template <class T>
QVariant trajectoryNode<T>::data(int column)
{
    if (column == node::nameCol)
        return this->name + QStringLiteral(" : ") + this->internalValue;
    return missionsNode::data(column);
}

template <class T>
bool trajectoryNode<T>::getBoundingBox(SDoubleBBox& box)
{
    return this->bound->GetBBox(box, appstate.coordInfo.GetOrigin());
}

template class trajectoryNode<sbetTrajectory>;
template class trajectoryNode<trjTrajectory>;

// --- photoMissionsNode ---

photoMissionsNode::photoMissionsNode(const QString& value, node* parent, const CameraInfo* camera)
    : missionsNode(QStringLiteral("Picture"), value, parent), m_camera(camera)
{
}

QMenu* photoMissionsNode::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("Open picture")});
}

void photoMissionsNode::customAction(QString action)
{
    // Matched by the translated text createMenu puts in the menu, so the two literals must change
    // together.
    if (action == tr("Open picture"))
        getFotoWindow();
}

QString photoMissionsNode::picturePath() const
{
    // The picture row's parent is "Pictures", below the camera, below the mission.
    node* cameraNode = parentNode ? parentNode->parentNode : nullptr;
    node* missionNode = cameraNode ? cameraNode->parentNode : nullptr;
    // Without all three levels above the row there is no mission directory to start from, so the
    // stored name is returned as it is.
    if (!missionNode)
        return internalValue;
    const QString d = directoryPart(missionNode->data(nameCol).toString());
    QString p = d;
    // The "DirectoryCount" row is not matched, because its name goes on before the colon; the
    // first match ends the search.
    for (node* c : cameraNode->childs)
        if (c->data(nameCol).toString().contains(QLatin1String("Directory :"))) {
            p = directoryPart(c->data(valueCol).toString());
            break;
        }
    // A bare name gives "." here and mid(1) empties it. Mission "C:\job\run.txt", directory
    // "photos\" and picture "a.jpg" thus make "C:/job/photos/a.jpg".
    const QString q = directoryPart(internalValue).mid(1);
    const QString path = d + QLatin1Char('/') + p + QLatin1Char('/') + q + fileNamePart(internalValue);
    const QString here = PhotoFiles::find(path);
    if (!here.isEmpty())
        return here;
    // When nothing is found, the first path tried is returned, so that getFotoWindow can name it
    // in its error.
    if (!m_camera)
        return path;
    // The camera's directories as the image list's photos are looked for.
    for (const QString& entry : m_camera->Directories) {
        QString dir = m_camera->getStartDir() + entry;
        dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString found = PhotoFiles::find(dir + QLatin1Char('/') + internalValue);
        if (!found.isEmpty())
            return found;
    }
    return path;
}

void photoMissionsNode::getFotoWindow()
{
    IMissionTreeHost* host = missionHost();
    // Climbs from the picture over "Pictures" and the camera to the mission. populateMission must
    // keep these levels, or the cast gives null and nothing opens.
    node* missionNode = parentNode && parentNode->parentNode ? parentNode->parentNode->parentNode : nullptr;
    auto* mission = qobject_cast<velkorMission*>(missionNode);
    if (!host || !mission)
        return;
    const QString path = picturePath();
    if (!LocalPath::exists(path)) {
        host->missionStatusError(tr("photo not found: ") + path);
        return;
    }
    photowindows& list = mission->photoList();
    auto* window = new photowindow(host->mediaParent());
    list.append(window);
    // The new window's place in the list picks its grid cell: with pinrow() 3, m = 4 gives column
    // 1 and row 1, so the window is shifted by one width and one height. pinrow() must not be 0.
    const int m = int(list.windows().size()) - 1;
    try {
        window->viewPhoto(path, list.orgX() + (m % list.pinrow()) * list.orgW(),
                          list.orgY() + (m / list.pinrow()) * list.orgH(), list.orgW(), list.orgH());
    } catch (const BadPhotoError& e) {
        host->missionMessage(e.errorString);
    }
}

// --- videoMissionsNode ---

QMenu* videoMissionsNode::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("Open video")});
}

void videoMissionsNode::customAction(QString action)
{
    if (action == tr("Open video"))
        getVideoWindow();
}

void videoMissionsNode::getVideoWindow()
{
    IMissionTreeHost* host = missionHost();
    if (!host)
        return;
    if (!LocalPath::exists(internalValue)) {
        host->missionStatusError(tr("video not found: ") + internalValue);
        return;
    }
    // suffix() is what follows the last dot, so "run.1.webm" passes; a file of another kind gets a
    // message and never reaches the host's player.
    if (!QFileInfo(internalValue).suffix().contains(QLatin1String("webm"))) {
        host->missionMessage(tr("Can't open file :") + internalValue);
        return;
    }
    host->openMissionVideo(internalValue);
}

// --- velkorMission ---

velkorMission::velkorMission(node* parent)
    : node(QStringLiteral("noname"), parent, parent ? parent->model : nullptr), photos(std::make_unique<photowindows>())
{
    // Unlike missionsNode, this node does not enter its parent on construction; populateMission
    // adds it once the subtree is built.
    type = QStringLiteral("velkor_mission");
    nodeFlag = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
}

// Defined here, where photowindows is a complete type, as the unique_ptr needs that to delete the
// list.
velkorMission::~velkorMission() = default;

QVariant velkorMission::data(int column)
{
    switch (column) {
    case nameCol: return miso ? miso->missionFileName() : name;
    case visCol: return getSelectionType();
    default: return QVariant();
    }
}

int velkorMission::getSelectionType()
{
    if (childCount() == 0)
        return isVisible ? int(Qt::Checked) : int(Qt::Unchecked);
    return getVisualStateBasedOnChildren().toInt();
}

bool velkorMission::setData(int column, const QVariant& value)
{
    if (column == nameCol) {
        name = value.toString();
        return true;
    }
    if (column != visCol)
        return false;
    const bool v = value.toBool();
    isVisible = v;
    if (miso)
        miso->visible = v;
    // The flag is stored inverted: unticking the mission sets it to true. It is set before the
    // host is told, so that the host finds the new value.
    appstate.hidePhotoFootprints = !v;
    IMissionTreeHost* host = model ? model->host().missionHost() : nullptr;
    if (host)
        host->missionVisibleChanged();
    applyVisibleToChildren(this, v);
    if (model && childNumber() >= 0) {
        model->reportRowChanged(this);
        reportSubtree(*model, this);
    }
    // Keeps the group's own flag equal to the mission's, for when the group has no children left
    // to derive its state from.
    if (parentNode)
        parentNode->isVisible = v;
    return true;
}

void velkorMission::setFullData(QList<QVariant> params)
{
    // params is indexed by column, and a shorter list leaves the missing fields unchanged. The
    // rows below and the views are not touched.
    if (params.size() > nameCol)
        name = params[nameCol].toString();
    if (params.size() > visCol) {
        isVisible = params[visCol].toBool();
        if (miso)
            miso->visible = isVisible;
    }
}

QMenu* velkorMission::createMenu(QWidget* parentWindow)
{
    return menuOf(parentWindow, {tr("&Remove"), QString(), tr("Display &On"), tr("Display O&ff"), QString(),
                                 tr("Show data on trajectory point"), tr("Send coords")});
}

void velkorMission::customAction(QString action)
{
    IMissionTreeHost* host = model ? model->host().missionHost() : nullptr;
    if (!host)
        return;
    if (action == tr("Show data on trajectory point"))
        host->startTrajectoryPointPick();
    else if (action == tr("Send coords"))
        host->sendViewCoords();
}

bool velkorMission::getBoundingBox(SDoubleBBox& box)
{
    return miso && miso->GetBBox(box, appstate.coordInfo.GetOrigin());
}

void velkorMission::clearMission()
{
    if (miso)
        miso->Clear();
}

void velkorMission::populateMission(Mission* mis)
{
    // Bound first, since this node's name, bounding box and ticks work through miso. mis must not
    // be null.
    miso = mis;
    Mission& m = *mis;
    node* general = addRow(this, QStringLiteral("GeneralInfo"));
    addRow(general, QStringLiteral("Description"), text(m.Description));
    addRow(general, QStringLiteral("Date"), text(m.Date));
    addRow(general, QStringLiteral("Operator"), text(m.Operator));
    addRow(general, QStringLiteral("Location"), text(m.Location));
    addRow(general, QStringLiteral("Platform"), QString::number(m.Platform));
    addRow(general, QStringLiteral("ProjectionSystem"), QString::number(m.ProjectionSystem));
    addRow(general, QStringLiteral("ProjectionScale"), number(m.ProjectionScale));
    addRow(general, QStringLiteral("OrthoDirectory"), text(m.OrthoDirectory));
    addRow(general, QStringLiteral("TempDirectory"), text(m.TempDirectory));
    addRow(general, QStringLiteral("RectifyDirectory"), text(m.RectifyDirectory));
    addRow(general, QStringLiteral("CameraCount"), QString::number(m.CameraCount));

    // Bounded by both the stated count and the entries present: CameraCount 3 with two entries
    // gives two rows.
    for (int i = 0; i < m.CameraCount && size_t(i) < m.cameraInfo.size(); ++i) {
        CameraInfo& c = m.cameraInfo[size_t(i)];
        auto* cam = new templateMissionNode<CameraInfo>(QStringLiteral("Camera%1").arg(c.CamNumber), QString(),
                                                        this, &c);
        addRow(cam, QStringLiteral("Name"), text(c.Name));
        addRow(cam, QStringLiteral("Accuracy"), QString::number(c.Accuracy));
        addRow(cam, QStringLiteral("DirectoryCount"), QString::number(c.DirectoryCount));
        for (const QString& d : c.Directories)
            addRow(cam, QStringLiteral("Directory"), d);
        addRow(cam, QStringLiteral("CalFile"), c.CalFile);
        addRow(cam, QStringLiteral("RawFormat"), QString::number(c.RawFormat));
        addRow(cam, QStringLiteral("Numbering"), QString::number(c.Numbering));
        const CameraCalibration& k = c.calibration;
        node* cal = addRow(cam, QStringLiteral("Calibration Info"));
        addRow(cal, QStringLiteral("Version"), text(k.Version));
        addRow(cal, QStringLiteral("Description"), text(k.Description));
        addRow(cal, QStringLiteral("TimeOffset"), number(k.TimeOffset));
        addRow(cal, QStringLiteral("Exposure"), number(k.Exposure));
        addRow(cal, QStringLiteral("LeverArm"), vec(k.LeverArm));
        addRow(cal, QStringLiteral("AntennaToCameraOffset"), vec(k.AntennaToCameraOffset));
        addRow(cal, QStringLiteral("AttitudeCorrections HRP"), vec(k.AttitudeCorrections_HRP));
        addRow(cal, QStringLiteral("PlateSize"), vec(k.PlateSize, 0, false));
        addRow(cal, QStringLiteral("ImageSize"), QStringLiteral("%1 %2").arg(k.ImageSizeWidth).arg(k.ImageSizeHeight));
        addRow(cal, QStringLiteral("Margin"), QString::number(k.Margin));
        addRow(cal, QStringLiteral("FiducialRadius"), number(k.FiducialRadius));
        addRow(cal, QStringLiteral("FiducialMarks"), QString::number(k.FiducialMarks));
        addRow(cal, QStringLiteral("Orientation"), text(k.Orientation));
        addRow(cal, QStringLiteral("PositionFromGround"), number(k.PositionFromGround));
        addRow(cal, QStringLiteral("RectifyCenter"), number(k.RectifyCenter));
        addRow(cal, QStringLiteral("PrincipalPoint (XoYoZo)"), vec(k.PrincipalPoint_XoYoZo));
        addRow(cal, QStringLiteral("LensA3"), number(k.LensA3));
        addRow(cal, QStringLiteral("LensA5"), number(k.LensA5));
        addRow(cal, QStringLiteral("LensA7"), number(k.LensA7));
        addRow(cal, QStringLiteral("LensP1"), number(k.LensP1));
        addRow(cal, QStringLiteral("LensP2"), number(k.LensP2));
        node* pictures = addRow(cam, QStringLiteral("Pictures"), QString::number(c.images.size()));
        for (const CameraImage& image : c.images) {
            auto* p = new photoMissionsNode(image.ImageFile, pictures, &c);
            addRow(p, QStringLiteral("Time"), number(image.Time));
            addRow(p, QStringLiteral("Xyz"), vec(image.Xyz));
            addRow(p, QStringLiteral("Hrp"), vec(image.Hrp));
            addRow(p, QStringLiteral("Camera"), QString::number(image.Camera));
            addRow(p, QStringLiteral("Quality"), QString::number(image.Quality));
            addRow(p, QStringLiteral("Color"), text(image.Color));
            addRow(p, QStringLiteral("AccuracyXyz"), number(image.AccuracyXyz));
        }
    }

    node* videos = addRow(this, QStringLiteral("Video"), QString::number(m.videoFiles.size()));
    for (const VideoFileName& v : m.videoFiles) {
        auto* n = new videoMissionsNode(v.getFileName(), videos);
        addRow(n, QStringLiteral("StartTime"), QString::number(v.getStartTrajTime()));
        addRow(n, QStringLiteral("EndTime"), QString::number(v.getEndTrajTime()));
    }

    // One counter runs over both formats, SBET first: two SBET trajectories and one TRJ are
    // numbered 1, 2 and 3. If the second is empty its row is missing and the others stay 1 and 3.
    long trajectoryNumber = 0;
    for (sbetTrajectory& t : m.sbTrajectory)
        addTrajectory(t, ++trajectoryNumber);
    for (trjTrajectory& t : m.trTrajectory)
        addTrajectory(t, ++trajectoryNumber);

    // Entered last, so that one announced insertion at the end of the group covers the whole
    // subtree. The begin call must come before addChild and the end call after it, as Qt models
    // require. A node already entered is not added twice.
    if (parentNode && childNumber() < 0) {
        const int at = int(parentNode->childs.size());
        if (model)
            model->beginInsertChildren(parentNode, at, at);
        parentNode->addChild(this);
        if (model)
            model->endInsertChildren();
    }
}

void velkorMission::addTrajectory(sbetTrajectory& t, long number)
{
    if (t.getSize() <= 0)
        return; // the number is used up all the same
    auto* tn = new trajectoryNode<sbetTrajectory>(QString::asprintf("Trajectory %ld", number),
                                                  QString::asprintf("%ld pts - SBET format", long(t.getSize())), this,
                                                  &t);
    long j = 0;
    for (sbetTrajectoryLine& line : t.trLines) {
        const long n = long(line.trajectory.size());
        // Integer division puts the limit at 1000 points: 999 / 100 is 9, so every point is
        // listed, while 1000 points take step 5 and give 200 time rows.
        const long step = n / 100 >= 10 ? 5 : 1;
        auto* track = new templateMissionNode<sbetTrajectoryLine>(
            QString::asprintf("Track %ld", ++j), QString::asprintf("%ld pts - step %ld", n, step), tn, &line);
        for (long i = 0; i < n; i += step)
            listSbetPoint(track, line.trajectory[size_t(i)], true);
    }
}

void velkorMission::addTrajectory(trjTrajectory& t, long number)
{
    if (t.getSize() <= 0)
        return;
    auto* tn = new trajectoryNode<trjTrajectory>(QStringLiteral("Trajectory %1").arg(number),
                                                 QString::asprintf("%ld pts - TRJ format", long(t.getSize())), this, &t);
    const double timeStep = appstate.missionTreeTimeStep;
    long j = 0;
    for (trjTrajectoryLine& line : t.trLines) {
        const long n = long(line.trajectory.size());
        auto* track = new templateMissionNode<trjTrajectoryLine>(QString::asprintf("Track %ld", ++j),
                                                                 QString::asprintf("%ld pts", n), tn, &line);
        if (n / 100 >= 10) {
            // The first of two thinnings for tracks of 1000 points or more, by index: 5000 points
            // give step 1, while 25000 give step 2 and leave 12500 candidates for the time test.
            const long step = std::max(1L, n / 10000);
            double lastListed = 0;
            for (long i = 0; i < n; i += step) {
                const trjrec& r = line.trajectory[size_t(i)];
                // The time is compared with the last listed point, not the previous one: with
                // timeStep 1, the times 0.0, 0.4, 1.0 and 1.3 list 0.0 and 1.0. The first point is
                // listed whatever its time, and fabs lets a jump back in time count as well.
                if (i > 0 && std::fabs(r.gpstime - lastListed) < timeStep)
                    continue;
                lastListed = r.gpstime;
                // Long tracks go without the latitude, longitude and altitude row, which saves one
                // row per listed point.
                listSbetPoint(track, r, false);
            }
        } else {
            for (const trjrec& r : line.trajectory)
                listSbetPoint(track, r, true, false);
        }
    }
}
