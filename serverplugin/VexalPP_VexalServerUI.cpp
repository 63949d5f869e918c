/*
 * Builds the two-tab download page, setup and progress, and acts as the relay between the
 * connection wizard and whatever is connected to the page's signals and slots. Wizard requests
 * leave as signals of the page, and most answers come back through page slots that re-emit them
 * for the wizard. When the wizard hands over its chosen projects and level, they fill the setup
 * tab; choosing a folder then enables the start button. That one button both starts and aborts,
 * with m_Processing deciding which. The remaining slots write status text, percentages and the
 * project's box into the widgets.
 */
#include "serverplugin/VexalPP_VexalServerUI.h"

#include "serverplugin/ConnectionWizard.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDebug>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Fixed notation keeps large coordinates free of exponents, and QString::number always uses a
// decimal point whatever the locale: 1234.5 becomes "1234.500".
QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// "XMIN:..;XMAX:..;YMIN:..;YMAX:..\n", three decimals.
QString areaText(double xMin, double xMax, double yMin, double yMax)
{
    // For 0, 10.5, 2 and 3 this gives "XMIN:0.000;XMAX:10.500;YMIN:2.000;YMAX:3.000" and a line
    // break. Both X limits come before the Y limits, in the parameters as in the text.
    return "XMIN:" + fixed3(xMin) + ";" + "XMAX:" + fixed3(xMax) + ";" + "YMIN:" + fixed3(yMin) + ";" + "YMAX:"
           + fixed3(yMax) + "\n";
}

} // namespace

// The wizard is created in the initialiser list because buildForm() and wireWizard() both connect
// to it. The folder chooser is held as a callable that takes a parent and a title and returns a
// path, which is empty when the user cancels.
VexalPP_VexalServerUI::VexalPP_VexalServerUI(QWidget* parent)
    : QWidget(parent)
    , m_Wizard(new VexalPP_VexalServer_ConnectionWizard(this))
    , m_ChooseFolder([](QWidget* p, const QString& title) {
        return QFileDialog::getExistingDirectory(p, title, QString(), QFileDialog::ShowDirsOnly);
    })
{
    // The form has to exist before generateInitialState(), which dereferences its widgets,
    // including the button with id 6.
    buildForm();
    wireWizard();
    generateInitialState();
}

// Creates the widgets, lays them out and connects the page's own buttons. Widgets get their parent
// here or when a tab or layout takes them in, so Qt deletes them along with the page.
void VexalPP_VexalServerUI::buildForm()
{
    m_Tabs = new QTabWidget(this);
    m_Tabs->setObjectName("tabWidget");

    auto* setup = new QWidget;
    m_WizardButton = new QPushButton(tr("Connection wizard..."), setup);
    m_WizardButton->setObjectName("pbWizard");
    m_ProjectList = new QListWidget(setup);
    m_ProjectList->setObjectName("lw_ProjectsToDownload");
    m_Details = new QPlainTextEdit(setup);
    m_Details->setObjectName("tbProjectDetails");
    m_Details->setReadOnly(true);
    m_AreaText = new QPlainTextEdit(setup);
    m_AreaText->setObjectName("tbDownloadArea");
    m_WholeBox = new QCheckBox(tr("Whole project box"), setup);
    m_WholeBox->setObjectName("cbWholeProjectBox");
    m_AreaButton = new QPushButton(tr("Draw area again"), setup);
    m_AreaButton->setObjectName("pbDownloadArea");
    m_Destination = new QLineEdit(setup);
    m_Destination->setObjectName("lE_Destination");
    m_FolderButton = new QPushButton(tr("Browse..."), setup);
    m_FolderButton->setObjectName("pbFolder");
    m_StartButton = new QPushButton(tr("Start download"), setup);
    m_StartButton->setObjectName("pbStart");
    // The group makes the levels mutually exclusive. Each button's id is its level, 0 to 6, so
    // checkedId() can be used as the level without a lookup.
    m_Levels = new QButtonGroup(this);
    auto* levels = new QHBoxLayout;
    for (int level = 0; level < 7; ++level) {
        auto* button = new QRadioButton(QString::number(level), setup);
        button->setObjectName(QStringLiteral("rb_Overview%1").arg(level));
        m_Levels->addButton(button, level);
        levels->addWidget(button);
    }
    auto* grid = new QGridLayout(setup);
    grid->addWidget(m_WizardButton, 0, 0, 1, 3);
    grid->addWidget(m_ProjectList, 1, 0, 1, 2);
    grid->addWidget(m_Details, 1, 2);
    grid->addWidget(m_AreaText, 2, 0, 1, 2);
    grid->addWidget(m_AreaButton, 2, 2);
    grid->addWidget(m_WholeBox, 3, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Overview level:"), setup), 4, 0);
    grid->addLayout(levels, 4, 1, 1, 2);
    grid->addWidget(m_Destination, 5, 0, 1, 2);
    grid->addWidget(m_FolderButton, 5, 2);
    grid->addWidget(m_StartButton, 6, 0, 1, 3);
    m_Tabs->addTab(setup, tr("Download setup"));

    auto* progress = new QWidget;
    m_StatusLabel = new QLabel(progress);
    m_StatusLabel->setTextFormat(Qt::PlainText); // the server's words
    m_StatusLabel->setObjectName("lblDownloadStatus");
    m_FileLabel = new QLabel(progress);
    m_FileLabel->setTextFormat(Qt::PlainText); // a file name the server gave
    m_FileLabel->setObjectName("lblCurrentFile");
    m_AnalysisProgress = new QProgressBar(progress);
    m_AnalysisProgress->setObjectName("pbarAnalysis");
    m_FileProgress = new QProgressBar(progress);
    m_FileProgress->setObjectName("pbarFile");
    m_TotalProgress = new QProgressBar(progress);
    m_TotalProgress->setObjectName("pbarTotal");
    m_BusyIndicator = new QProgressBar(progress);
    m_BusyIndicator->setObjectName("pbarBusy");
    // A range of 0 to 0 makes QProgressBar show a moving busy display instead of a percentage; the
    // other three bars run from 0 to 100.
    m_BusyIndicator->setRange(0, 0);
    for (QProgressBar* bar : {m_AnalysisProgress, m_FileProgress, m_TotalProgress})
        bar->setRange(0, 100);
    auto* column = new QVBoxLayout(progress);
    for (QWidget* w : std::initializer_list<QWidget*>{m_StatusLabel, m_AnalysisProgress, m_BusyIndicator, m_FileLabel,
                                                      m_FileProgress, m_TotalProgress})
        column->addWidget(w);
    m_Tabs->addTab(progress, tr("Download progress"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_Tabs);

    connect(m_WizardButton, &QPushButton::clicked, m_Wizard, &QWidget::show);
    connect(m_WholeBox, &QCheckBox::toggled, this, &VexalPP_VexalServerUI::setEntireProjectBBoxAsDownloadArea);
    connect(m_AreaButton, &QPushButton::clicked, this, [this] { emit rePublishDefineDownloadAreaRequest(true, 0); });
    connect(m_FolderButton, &QPushButton::clicked, this, &VexalPP_VexalServerUI::getDownloadDirPath);
    connect(m_StartButton, &QPushButton::clicked, this, &VexalPP_VexalServerUI::publishStartProcessingTrigger);
}

// The wizard talks to the client through the page: its requests leave as the page's
// signals, and what the page receives for it is handed on.
void VexalPP_VexalServerUI::wireWizard()
{
    using W = VexalPP_VexalServer_ConnectionWizard;
    using P = VexalPP_VexalServerUI;
    connect(m_Wizard, &W::publishConnectionSettings, this, &P::publishConnectionSettings);
    connect(m_Wizard, &W::publishDisconnectRequest, this, &P::publishDisconnectFromServerRequest);
    connect(m_Wizard, &W::publishProjectListRequest, this, &P::rePublishProjectListRequest);
    connect(m_Wizard, &W::publishProjectBBoxRequest, this, &P::rePublishProjectBBoxRequest);
    connect(m_Wizard, &W::publishDefineDownloadAreaRequest, this, &P::rePublishDefineDownloadAreaRequest);
    connect(m_Wizard, &W::publishDownloadDetailsToMainGUI, this, &P::getGUISettings);
    connect(m_Wizard, &W::publishFitProjectAreaRequest, this, &P::rePublishFitProjectAreaRequest);
    connect(this, &P::rePublishConnectionPageLock, m_Wizard, &W::getConnectionPageLock);
    connect(this, &P::rePublishProjectsCollectInfoProgress, m_Wizard, &W::getConnectionPageProgressUpdate);
    connect(this, &P::rePublishProjectBBoxDefinition, m_Wizard, &W::getSelectedItemBBox);
    connect(this, &P::rePublishDownloadProjectList, m_Wizard, &W::getDownloadProjectsList);
    connect(this, &P::publishViewsList, m_Wizard, &W::setViewList);
}

void VexalPP_VexalServerUI::getProjectsListForDownload(QStringList a_Names)
{
    emit rePublishDownloadProjectList(a_Names);
}

// Shows the box in the details field and keeps it for the "Whole project box" option, which reads
// the stored copy later.
void VexalPP_VexalServerUI::getProjectBoundboxDefinition(SDoubleBBox a_Box)
{
    qDebug() << "The project's bounding box is defined";
    QFont font = m_Details->font();
    font.setPointSize(9);
    m_Details->setFont(font);
    m_Details->setPlainText(tr("Project details") + ":\nXMIN:" + fixed3(a_Box.m_XMin) + "\tXMAX:" + fixed3(a_Box.m_XMax)
                            + "\nYMIN:" + fixed3(a_Box.m_YMin) + "\tYMAX:" + fixed3(a_Box.m_YMax) + "\nZMIN:"
                            + fixed3(a_Box.m_ZMin) + "\tZMAX:" + fixed3(a_Box.m_ZMax));
    m_ProjectBox = a_Box;
}

void VexalPP_VexalServerUI::getDownloadStatusMessage(QString a_Text)
{
    m_StatusLabel->setText(a_Text);
}

// The bar's range is 0 to 100 and QProgressBar ignores values outside it, so 101 would leave the
// previous value standing. The same holds for the other percentage slots.
void VexalPP_VexalServerUI::getDownloadProgress(quint32 a_Percent)
{
    m_TotalProgress->setValue(int(a_Percent));
}

void VexalPP_VexalServerUI::getCurrentFileDownloadStatus(QString a_FileName, quint32 a_Percent)
{
    m_FileLabel->setText(a_FileName);
    m_FileProgress->setValue(int(a_Percent));
}

void VexalPP_VexalServerUI::getProjectsAnalyzisProgress(quint32 a_Percent)
{
    m_AnalysisProgress->setValue(int(a_Percent));
}

// Besides showing the text, this makes the redraw button usable; it starts disabled because there
// is no area yet to draw again.
void VexalPP_VexalServerUI::getDownloadAreaDefinition(QString a_Text)
{
    m_AreaText->setPlainText(a_Text);
    m_AreaButton->setEnabled(true);
}

// The rectangle overload leaves the widgets alone: it turns the area into a request for the
// projects inside it.
void VexalPP_VexalServerUI::getDownloadAreaDefinition(SDoubleRect a_Rect)
{
    emit publishGetProjectsListInSelectedArea(a_Rect);
}

void VexalPP_VexalServerUI::getWizardModalState(bool)
{
    qDebug() << "Ustaw modalnosc";
    m_Wizard->setModalState(true);
}

// An empty map is dropped here, so it does not reach the wizard through this slot.
void VexalPP_VexalServerUI::getViewList(QMap<int, QString> a_Views)
{
    if (!a_Views.isEmpty())
        emit publishViewsList(a_Views);
}

void VexalPP_VexalServerUI::getConnectionSettingsRequest() {}

void VexalPP_VexalServerUI::publishProjectChage(int) {}

void VexalPP_VexalServerUI::publishProjectListRequest() {}

void VexalPP_VexalServerUI::getConnectionStatusUpdate(bool a_Connected)
{
    m_Wizard->getConnectionStatus(a_Connected);
}

// Runs on every toggle but writes only when the box becomes ticked; unticking leaves the area text
// as it is.
void VexalPP_VexalServerUI::setEntireProjectBBoxAsDownloadArea()
{
    if (m_WholeBox->isChecked())
        m_AreaText->setPlainText(areaText(m_ProjectBox.m_XMin, m_ProjectBox.m_XMax, m_ProjectBox.m_YMin,
                                          m_ProjectBox.m_YMax));
}

// Handles both uses of the button. An idle page sends the folder, then the download request, and
// switches to the abort caption; a processing page asks for a disconnect and switches back.
void VexalPP_VexalServerUI::publishStartProcessingTrigger()
{
    qDebug() << "Processing starts";
    QStringList projects;
    for (int i = 0; i < m_ProjectList->count(); ++i) {
        projects << m_ProjectList->item(i)->text();
        qDebug().noquote() << "Project taken: " + projects.last();
    }
    // checkedId() is -1 when no button is checked; level 6, also the initial choice, is used then.
    const int level = m_Levels->checkedId() >= 0 ? m_Levels->checkedId() : 6;
    // The abort path returns before the start signals, so the projects and level gathered above
    // are not sent.
    if (m_Processing) {
        emit publishDisconnectFromServerRequest();
        m_Processing = false;
        m_StartButton->setText(tr("Start download"));
        return;
    }
    // The target folder is announced before the request, so a receiver of both signals knows where
    // to store files when the download is asked for.
    emit publishTargetDownloadDir(m_Destination->text());
    emit publishStartDownloadRequest_New(projects, level);
    m_StartButton->setText(tr("Abort process"));
    m_Processing = true;
}

// Cancelling the chooser yields an empty path, which clears the destination and disables the start
// button. The destination field itself is disabled, so the path comes from the chooser and not
// from typing.
void VexalPP_VexalServerUI::getDownloadDirPath()
{
    m_Destination->setText(m_ChooseFolder(this, tr("Select destination folder")));
    m_StartButton->setEnabled(!m_Destination->text().isEmpty());
}

// Puts the form in its starting state: level 6 chosen, setup tab in front, progress tab locked,
// and the area and start buttons disabled until an area text and a folder arrive.
void VexalPP_VexalServerUI::generateInitialState()
{
    m_AnalysisProgress->setValue(0);
    m_Levels->button(6)->setChecked(true);
    m_Tabs->setCurrentIndex(0);
    m_Tabs->setTabEnabled(1, false);
    m_AreaText->setEnabled(false);
    // If this changes the state it fires toggled, which is harmless because the connected slot
    // writes nothing for an unticked box.
    m_WholeBox->setChecked(false);
    m_AreaButton->setEnabled(false);
    m_StartButton->setEnabled(false);
    m_Destination->setEnabled(false);
    m_AnalysisProgress->hide();
    m_BusyIndicator->hide();
}

// Replaces the project list instead of adding to it, so the start button later sends just the
// latest selection.
void VexalPP_VexalServerUI::getGUISettings(QStringList a_Projects, int a_Level)
{
    m_ProjectList->clear();
    m_ProjectList->addItems(a_Projects);
    m_ProjectList->setEnabled(false);
    // button() returns null for an id outside 0 to 6; a level of 7, for example, keeps the current
    // choice.
    if (QAbstractButton* button = m_Levels->button(a_Level))
        button->setChecked(true);
    m_WizardButton->setEnabled(false);
}
