/*
 * Shows one camera's values in spin boxes and lists, and passes the user's edits to the camera
 * manager as signals. The target is held in two sets of fields, Cartesian and spherical, and an
 * edit of one set, or of the position, recalculates the other. Values that come from the manager
 * or from such a recalculation are written with signals blocked, so that only real edits travel
 * back. Nothing reaches the manager until initializeConnections has been called.
 */
#include "Cameras/Dock/CameraDock.h"

#include "Cameras/UserCameras/CameraManagerImplementation.h"
#include "ui_cameradock.h"

#include <QSignalBlocker>

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDegrees = 180.0 / M_PI;

// Sets a field without its signals.
void setQuietly(QDoubleSpinBox* field, double value)
{
    // Without the blocker, valueChanged would run the edit slots and send a value that is merely
    // shown back to the manager as an edit. The field also rounds to its decimals and clamps to
    // its range.
    const QSignalBlocker quiet(field);
    field->setValue(value);
}

void setIndexQuietly(QComboBox* list, int index)
{
    // An unblocked index change would reach the manager as the user's choice of another camera or
    // view.
    const QSignalBlocker quiet(list);
    list->setCurrentIndex(index);
}

} // namespace

// Seen from the origin, a target at (3,0,4) has radius 5, elevation asin(0.8), about 53.1 degrees,
// and azimuth 90, due east.
CameraDock::Spherical CameraDock::toSpherical(const CVector3d& position, const CVector3d& target)
{
    const CVector3d d = target - position;
    Spherical s;
    s.radius = d.GetLength();
    // Also true for a NaN length. Returning here avoids the division by zero below.
    if (!(s.radius > 0.0))
        return s;
    // Rounding can push the quotient just past 1, where asin gives NaN; the clamp prevents that.
    s.elevation = std::asin(std::clamp(d.m_Z / s.radius, -1.0, 1.0)) * kDegrees;
    // From north toward east; due south is 180, not 0.
    s.azimuth = std::atan2(d.m_X, d.m_Y) * kDegrees;
    return s;
}

// The reverse of toSpherical, using the angle from the vertical. Elevation 53.1, azimuth 90 and
// radius 5 give an inclination of 36.9 degrees, hence the offset (5 * 0.6, 0, 5 * 0.8) = (3,0,4).
CVector3d CameraDock::fromSpherical(const CVector3d& position, const Spherical& s)
{
    const double inclination = (90.0 - s.elevation) / kDegrees;
    const double azimuth = s.azimuth / kDegrees;
    return position + CVector3d(s.radius * std::sin(inclination) * std::sin(azimuth),
                                s.radius * std::sin(inclination) * std::cos(azimuth),
                                s.radius * std::cos(inclination));
}

CameraDock::CameraDock(QWidget* parent) : QDockWidget(parent), ui(new Ui::cameradock)
{
    ui->setupUi(this);
    // The order of the two entries matters: changeTarget and updateTargetValues take index 0 as
    // Cartesian and 1 as spherical.
    ui->targetCb->addItem(QObject::tr("Cartesian"));
    ui->targetCb->addItem(QObject::tr("Spherical"));
    connect(ui->defineCameraButton, &QPushButton::clicked, this, &CameraDock::defineCameraRequested);
    // The list is not connected to changeTarget yet, so the first layout is set by hand.
    changeTarget(0);
}

CameraDock::~CameraDock()
{
    // Frees only the struct of pointers; the widgets are children of the dock and go with it.
    delete ui;
}

// Call it once per manager: a second call would double every connection, and each edit would then
// be sent twice.
void CameraDock::initializeConnections(CameraManagerImplementation* manager)
{
    using M = CameraManagerImplementation;
    connect(ui->comboBoxCameraName, &QComboBox::editTextChanged, this, &CameraDock::setCameraName);
    connect(ui->comboBoxCameraName, &QComboBox::currentIndexChanged, manager, qOverload<int>(&M::setCurrentCamera));
    for (QDoubleSpinBox* field : {ui->positionX, ui->positionY, ui->positionZ})
        connect(field, &QDoubleSpinBox::valueChanged, this, &CameraDock::emitNewPosition);
    for (QDoubleSpinBox* field : {ui->targetX, ui->targetY, ui->targetZ})
        connect(field, &QDoubleSpinBox::valueChanged, this, &CameraDock::emitNewTargetFromCartesianCoords);
    for (QDoubleSpinBox* field : {ui->targetElevation, ui->targetAzimuth, ui->targetRadius})
        connect(field, &QDoubleSpinBox::valueChanged, this, &CameraDock::emitNewTargetFromSphericalCoords);
    connect(ui->cameraAngle, &QDoubleSpinBox::valueChanged, manager, &M::setCameraAngle);
    connect(ui->comboBoxDestinationView, &QComboBox::currentIndexChanged, manager, &M::setDestinationViewId);
    connect(ui->cameraRoll, &QDoubleSpinBox::valueChanged, manager, &M::setCameraRoll);
    connect(ui->deleteCameraButton, &QToolButton::clicked, manager, &M::removeCurrentCamera);
    connect(this, &CameraDock::cameraNameChanged, manager, &M::setCameraName);
    connect(this, &CameraDock::positionChanged, manager, &M::setCameraPosition);
    connect(this, &CameraDock::targetChanged, manager, &M::setCameraTarget);
    connect(manager, &M::cameraNamesChanged, this, &CameraDock::updateCameraNames);
    connect(manager, &M::selectCamera, this, &CameraDock::selectCamera);
    connect(manager, &M::cameraParamsChanged, this, &CameraDock::setCameraParams);
    connect(ui->targetCb, &QComboBox::currentIndexChanged, this, &CameraDock::changeTarget);
}

void CameraDock::pbDefineClick()
{
    // The clicked signal comes when the animation ends, so defineCameraRequested is emitted after
    // this method has returned.
    ui->defineCameraButton->animateClick();
}

// --- fields ---

CVector3d CameraDock::positionFields() const
{
    return {ui->positionX->value(), ui->positionY->value(), ui->positionZ->value()};
}

CVector3d CameraDock::cartesianTargetFields() const
{
    return {ui->targetX->value(), ui->targetY->value(), ui->targetZ->value()};
}

CameraDock::Spherical CameraDock::sphericalFields() const
{
    // The values must follow the member order of Spherical: elevation, azimuth, radius.
    return {ui->targetElevation->value(), ui->targetAzimuth->value(), ui->targetRadius->value()};
}

// With signals on, the first field written would already send a target mixed from new and old
// values.
void CameraDock::showSpherical(const Spherical& s)
{
    setQuietly(ui->targetRadius, s.radius);
    setQuietly(ui->targetElevation, s.elevation);
    setQuietly(ui->targetAzimuth, s.azimuth);
}

void CameraDock::showCartesianTarget(const CVector3d& target)
{
    setQuietly(ui->targetX, target.m_X);
    setQuietly(ui->targetY, target.m_Y);
    setQuietly(ui->targetZ, target.m_Z);
}

// --- from the manager ---

void CameraDock::updateCameraNames(const QStringList& names)
{
    // Clearing and refilling changes the current index and text, which would otherwise arrive as a
    // selection or a rename.
    const QSignalBlocker quiet(ui->comboBoxCameraName);
    ui->comboBoxCameraName->clear();
    ui->comboBoxCameraName->addItems(names);
}

void CameraDock::selectCamera(const QString& name)
{
    // findText gives -1 for an unknown name, which leaves no entry selected; setCameraName then
    // ignores typing.
    setIndexQuietly(ui->comboBoxCameraName, ui->comboBoxCameraName->findText(name));
}

void CameraDock::setCameraParams(const CameraDefinition& params)
{
    setQuietly(ui->positionX, params.position.m_X);
    setQuietly(ui->positionY, params.position.m_Y);
    setQuietly(ui->positionZ, params.position.m_Z);
    showCartesianTarget(params.target);
    setIndexQuietly(ui->comboBoxDestinationView, params.destinationViewId);
    setQuietly(ui->cameraAngle, params.angle);
    setQuietly(ui->cameraRoll, params.roll);
    // Calculated from the exact parameters rather than from the fields, which may have rounded
    // them.
    showSpherical(toSpherical(params.position, params.target));
}

// --- edits ---

void CameraDock::setCameraName(const QString& newName)
{
    const int index = ui->comboBoxCameraName->currentIndex();
    if (index >= 0)
        emit cameraNameChanged(index, newName);
}

// The target stays where it is; its description from the new position changes.
void CameraDock::emitNewPosition()
{
    const CVector3d position = positionFields();
    // Index 0 whichever mode is shown, because the Cartesian fields hold the fixed point. With the
    // target at (0,10,0), moving from the origin to (0,5,0) halves the radius from 10 to 5.
    updateTargetValues(0);
    emit positionChanged(position);
}

// The spherical fields follow at once, so that switching modes shows this target.
void CameraDock::emitNewTargetFromCartesianCoords()
{
    const CVector3d target = cartesianTargetFields();
    updateTargetValues(0);
    emit targetChanged(target);
}

void CameraDock::emitNewTargetFromSphericalCoords()
{
    // The target is sent as calculated, not read back from the Cartesian fields, where it would be
    // rounded.
    emit targetChanged(fromSpherical(positionFields(), sphericalFields()));
    updateTargetValues(1);
}

// The argument names the set that is the source; the other set is overwritten, without signals.
void CameraDock::updateTargetValues(int currentTab)
{
    if (currentTab == 0)
        showSpherical(toSpherical(positionFields(), cartesianTargetFields()));
    else
        showCartesianTarget(fromSpherical(positionFields(), sphericalFields()));
}

void CameraDock::changeTarget(int index)
{
    const QList<QWidget*> cartesian{ui->label_X, ui->targetX, ui->label_Y, ui->targetY, ui->label_Z, ui->targetZ};
    const QList<QWidget*> spherical{ui->label_Az,        ui->targetAzimuth, ui->label_El,
                                    ui->targetElevation, ui->label_Rad,     ui->targetRadius};
    // Hiding both groups first means that no widget of the previous mode stays visible.
    for (QWidget* w : cartesian + spherical)
        w->hide();
    // An index of -1, no entry selected, leaves both groups hidden.
    if (index != 0 && index != 1)
        return;
    for (QWidget* w : index == 0 ? cartesian : spherical)
        w->show();
    // The group now shown is the source, so switching modes rewrites only the hidden fields and
    // sends no edit.
    updateTargetValues(index);
}
