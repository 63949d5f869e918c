/*
 * Edits the point size, its fixed or automatic mode and the cross-profile flag directly in
 * appstate.config. Each change is stored first and then shown by calling the host's redraw
 * callbacks, so there is nothing to confirm and closing the dialog undoes nothing. The constructor
 * loads the controls from the same settings, and the destructor tells the host that the dialog is
 * gone.
 */
#include "DisplayOptions/Dialogs/PointCloudOptionsDialog.h"

#include "Settings/ViewerState.h"

#include <QCheckBox>
#include <QDebug>
#include <QDialogButtonBox>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

// The host must supply redrawViews and redrawCrossProfile, which are called without a check; only
// `destroyed` may be left empty.
PointCloudOptionsDialog::PointCloudOptionsDialog(PointCloudOptionsHost host, QWidget* parent)
    : QDialog(parent), m_host(std::move(host))
{
    setWindowTitle(tr("Cloud Point Options"));
    resize(210, 148);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(tr("Cloud point size:"), this);
    label->setMaximumHeight(20);
    suwak = new QSlider(Qt::Horizontal, this);
    suwak->setObjectName(QStringLiteral("suwak"));
    radioFixed = new QRadioButton(tr("Fixed"), this);
    radioFixed->setObjectName(QStringLiteral("radioFixed"));
    radioFixed->setChecked(true);
    radioAuto = new QRadioButton(tr("Automatic (zoom dependent)"), this);
    radioAuto->setObjectName(QStringLiteral("radioAuto"));
    checkUseInCrossProfile = new QCheckBox(tr("Apply setting in cross-profile window"), this);
    checkUseInCrossProfile->setObjectName(QStringLiteral("checkUseInCrossProfile"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        qDebug() << "Accepted";
        accept();
    });
    // The Close button has the reject role, so it arrives here.
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        qDebug() << "Rejected";
        reject();
    });
    for (QWidget* w : std::initializer_list<QWidget*>{label, suwak, radioFixed, radioAuto, checkUseInCrossProfile})
        layout->addWidget(w);
    layout->addStretch(1);
    layout->addWidget(buttons);

    connect(radioFixed, &QRadioButton::clicked, this, &PointCloudOptionsDialog::radioFixed_clicked);
    connect(radioAuto, &QRadioButton::clicked, this, &PointCloudOptionsDialog::radioAuto_clicked);
    connect(suwak, &QSlider::valueChanged, this, &PointCloudOptionsDialog::setPointSize);
    connect(checkUseInCrossProfile, &QCheckBox::stateChanged, this, &PointCloudOptionsDialog::setApplyInCrossWindow);

    const DisplayConfig& c = appstate.config;
    // The slots are already connected, so a value other than the slider's initial 0 runs
    // setPointSize and redraws during construction. The slider has QSlider's default range of 0 to
    // 99.
    suwak->setValue(c.suwakValue);
    // setChecked does not emit clicked, so loading the mode neither stores it nor redraws.
    radioFixed->setChecked(c.pointSizeMode == cpFixedSize);
    radioAuto->setChecked(c.pointSizeMode == cpAutoSize);
    checkUseInCrossProfile->setChecked(c.applyPtSizeToCrossProfile != 0);
}

PointCloudOptionsDialog::~PointCloudOptionsDialog()
{
    // Runs while the dialog is being torn down, so the host should do no more than forget its
    // pointer.
    if (m_host.destroyed)
        m_host.destroyed();
}

void PointCloudOptionsDialog::radioFixed_clicked()
{
    appstate.config.pointSizeMode = cpFixedSize;
    m_host.redrawViews();
    m_host.redrawCrossProfile();
}

void PointCloudOptionsDialog::radioAuto_clicked()
{
    appstate.config.pointSizeMode = cpAutoSize;
    m_host.redrawViews();
    m_host.redrawCrossProfile();
}

void PointCloudOptionsDialog::setPointSize(int suwakValue)
{
    appstate.config.suwakValue = suwakValue;
    m_host.redrawViews();
    // A new size concerns the cross-profile only while the flag is on; the mode slots above redraw
    // it regardless.
    if (appstate.config.applyPtSizeToCrossProfile != 0)
        m_host.redrawCrossProfile();
}

void PointCloudOptionsDialog::setApplyInCrossWindow(int newState)
{
    // Stores the Qt::CheckState number, 2 for checked and 0 for unchecked, so readers compare it
    // with 0 and not with 1.
    appstate.config.applyPtSizeToCrossProfile = newState;
    // Redrawn when the flag is switched off as well, since the window's points may then change
    // back.
    m_host.redrawCrossProfile();
}
