/*
 * Collects login data, an area, projects and an overview level on five pages and passes them on as
 * signals. The constructor builds the pages; getPageChangeInfo then refreshes the page being
 * entered, and getConnectionStatus runs it again for the current one. Incoming project names
 * refill the two check lists, whose links are cut before and made again after. A received box is
 * kept in m_ProjectRect, becomes m_DownloadRect when a ticked project is clicked, and from there
 * fills the area fields and the fit request. Ticks in the download list gather in
 * m_ProjectsForDownload, which goes out when the overview page is entered.
 */
#include "serverplugin/ConnectionWizard.h"

#include "serverplugin/ServerLineProtocol.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/TypedNumberValidator.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <QWizardPage>

namespace {

// Fixed notation keeps large coordinates free of exponents: 1234567.5 becomes "1234567.500". The
// decimal sign is a point in every locale.
QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

// The page has no parent yet; the caller must hand it to setPage, which makes the wizard its
// owner.
QWizardPage* makePage(const QString& title)
{
    auto* p = new QWizardPage;
    p->setTitle(title);
    return p;
}

} // namespace

VexalPP_VexalServer_ConnectionWizard::VexalPP_VexalServer_ConnectionWizard(QWidget* parent)
    : QWizard(parent)
{
    setWindowTitle(tr("Vexal Server connection wizard"));
    buildConnectionPage();
    buildProjectsPage();
    buildAreaPage();
    buildDownloadListPage();
    buildOverviewPage();
    // Runs on each page entry, forwards or back, so whatever getPageChangeInfo does must bear
    // repeating.
    connect(this, &QWizard::currentIdChanged, this, &VexalPP_VexalServer_ConnectionWizard::getPageChangeInfo);
}

void VexalPP_VexalServer_ConnectionWizard::buildConnectionPage()
{
    QWizardPage* p = makePage(tr("Connection"));
    m_Server = new QLineEdit(p);
    m_Server->setObjectName("lE_Server");
    m_Port = new QLineEdit(p);
    m_Port->setObjectName("lE_Port");
    // Typing help only: whether the text is a usable port is decided in
    // getPublishConnectionRequest.
    TypedNumberValidator::attach(m_Port);
    m_User = new QLineEdit(p);
    m_User->setObjectName("lE_User");
    m_Password = new QLineEdit(p);
    m_Password->setObjectName("lE_Password");
    m_Password->setEchoMode(QLineEdit::Password);
    m_ConnectButton = new QPushButton(p);
    m_ConnectButton->setObjectName("pbConnect");
    m_StatusLabel = new QLabel(p);
    m_StatusLabel->setObjectName("lblStatus");
    m_ProgressLabel = new QLabel(p);
    m_ProgressLabel->setObjectName("lblProgress");
    m_Progress = new QProgressBar(p);
    m_Progress->setObjectName("progressBar");
    // Percent values; getConnectionPageProgressUpdate passes its argument on unscaled.
    m_Progress->setRange(0, 100);
    m_Progress->setValue(0);
    auto* form = new QFormLayout(p);
    form->addRow(tr("Server:"), m_Server);
    form->addRow(tr("Port:"), m_Port);
    form->addRow(tr("User:"), m_User);
    form->addRow(tr("Password:"), m_Password);
    form->addRow(m_ConnectButton, m_StatusLabel);
    form->addRow(m_ProgressLabel, m_Progress);
    // Disconnected at first: the button connects.
    m_ConnectButton->setText(tr("Connect to server"));
    m_StatusLabel->setText("<b>DISCONNECTED</b>");
    // The handle is kept because this button changes its job: getPageChangeInfo cuts this link
    // before it makes the next. These first settings match its disconnected branch and should be
    // changed together with it.
    m_ConnectClick = connect(m_ConnectButton, &QPushButton::clicked, this,
                             &VexalPP_VexalServer_ConnectionWizard::getPublishConnectionRequest);
    // The default page order of QWizard follows ascending ids, so the PageId values set the
    // sequence, not the order of the build calls.
    setPage(ConnectionPage, p);
}

void VexalPP_VexalServer_ConnectionWizard::buildProjectsPage()
{
    QWizardPage* p = makePage(tr("Projects"));
    // Starts empty and without links to its signals; getProjectsList fills it and then connects
    // it.
    m_ProjectList = new QListWidget(p);
    m_ProjectList->setObjectName("listProjects");
    m_ProjectText = new QPlainTextEdit(p);
    m_ProjectText->setObjectName("tbProjectBox");
    m_ProjectText->setReadOnly(true);
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(m_ProjectList);
    layout->addWidget(m_ProjectText);
    setPage(ProjectsPage, p);
}

void VexalPP_VexalServer_ConnectionWizard::buildAreaPage()
{
    QWizardPage* p = makePage(tr("Download area"));
    // Its toggled signal is linked in getProjectsList, not here, so a tick fills the fields only
    // after a list with at least one project has come.
    m_ManualArea = new QCheckBox(tr("Enter the area by hand"), p);
    m_ManualArea->setObjectName("cbManualArea");
    m_AreaXMin = new QLineEdit(p);
    m_AreaXMin->setObjectName("lE_XMin");
    m_AreaYMin = new QLineEdit(p);
    m_AreaYMin->setObjectName("lE_YMin");
    m_AreaXMax = new QLineEdit(p);
    m_AreaXMax->setObjectName("lE_XMax");
    m_AreaYMax = new QLineEdit(p);
    m_AreaYMax->setObjectName("lE_YMax");
    m_DefineAreaButton = new QPushButton(tr("Draw the area in a view"), p);
    m_DefineAreaButton->setObjectName("pbDefineArea");
    // Shows view names and carries the view id as item data, which fitProjectAreRequest reads
    // back.
    m_ViewBox = new QComboBox(p);
    m_ViewBox->setObjectName("cbViews");
    m_FitButton = new QPushButton(tr("Fit view to area"), p);
    m_FitButton->setObjectName("pbFit");
    // Four columns, label and field twice: minima in row 1, maxima in row 2. The check box and the
    // draw button span all four, while the view box and the fit button take two each.
    auto* grid = new QGridLayout(p);
    grid->addWidget(m_ManualArea, 0, 0, 1, 4);
    grid->addWidget(new QLabel(tr("X min:"), p), 1, 0);
    grid->addWidget(m_AreaXMin, 1, 1);
    grid->addWidget(new QLabel(tr("Y min:"), p), 1, 2);
    grid->addWidget(m_AreaYMin, 1, 3);
    grid->addWidget(new QLabel(tr("X max:"), p), 2, 0);
    grid->addWidget(m_AreaXMax, 2, 1);
    grid->addWidget(new QLabel(tr("Y max:"), p), 2, 2);
    grid->addWidget(m_AreaYMax, 2, 3);
    grid->addWidget(m_DefineAreaButton, 3, 0, 1, 4);
    grid->addWidget(m_ViewBox, 4, 0, 1, 2);
    grid->addWidget(m_FitButton, 4, 2, 1, 2);
    connect(m_DefineAreaButton, &QPushButton::clicked, this,
            &VexalPP_VexalServer_ConnectionWizard::getpublishGetDownloadAreaRequest);
    connect(m_FitButton, &QPushButton::clicked, this, &VexalPP_VexalServer_ConnectionWizard::fitProjectAreRequest);
    setPage(AreaPage, p);
}

void VexalPP_VexalServer_ConnectionWizard::buildDownloadListPage()
{
    QWizardPage* p = makePage(tr("Projects to download"));
    // Like the projects list, this one stays empty and unlinked until its names arrive in
    // getDownloadProjectsList.
    m_DownloadList = new QListWidget(p);
    m_DownloadList->setObjectName("listDownload");
    auto* layout = new QVBoxLayout(p);
    layout->addWidget(m_DownloadList);
    setPage(DownloadListPage, p);
}

void VexalPP_VexalServer_ConnectionWizard::buildOverviewPage()
{
    QWizardPage* p = makePage(tr("Overview level"));
    m_Levels = new QButtonGroup(this);
    auto* layout = new QVBoxLayout(p);
    // The level is also the button's id in the group, so checkedId() gives it directly, 0 to 6.
    // The group lets one button at most be checked, and none is at first.
    for (int level = 0; level < 7; ++level) {
        auto* button = new QRadioButton(tr("Overview %1").arg(level), p);
        button->setObjectName(QStringLiteral("rbLevel%1").arg(level));
        m_Levels->addButton(button, level);
        layout->addWidget(button);
    }
    setPage(OverviewPage, p);
}

// Also called by getConnectionStatus with the current id, so a case here can run without a page
// change. Before the wizard is first shown that id is -1, which falls to the default branch.
void VexalPP_VexalServer_ConnectionWizard::getPageChangeInfo(int a_PageId)
{
    qDebug() << "Wizard page id:" << a_PageId;
    switch (a_PageId) {
    case ConnectionPage:
        // Sets the modal flag again in case the area page cleared it for drawing.
        setModal(true);
        for (QLineEdit* field : {m_Server, m_Port, m_User, m_Password})
            field->setEnabled(!m_Connected);
        // The old link must go before a new one is made. This case runs on each visit, so without
        // it three visits would leave a click sending several requests, perhaps both connecting
        // and disconnecting.
        disconnect(m_ConnectClick);
        if (m_Connected) {
            m_ConnectButton->setText(tr("Disconnect from server"));
            // The click is linked straight to the signal, with no slot between; the button's
            // checked argument is dropped.
            m_ConnectClick = connect(m_ConnectButton, &QPushButton::clicked, this,
                                     &VexalPP_VexalServer_ConnectionWizard::publishDisconnectRequest);
            m_StatusLabel->setText("<b>CONNECTED</b>");
        } else {
            m_ConnectButton->setText(tr("Connect to server"));
            m_ConnectClick = connect(m_ConnectButton, &QPushButton::clicked, this,
                                     &VexalPP_VexalServer_ConnectionWizard::getPublishConnectionRequest);
            m_StatusLabel->setText("<b>DISCONNECTED</b>");
        }
        break;
    case ProjectsPage:
        qDebug() << "Projects listed:" << m_ProjectList->count();
        break;
    case OverviewPage:
        emit publishDownloadDetailsToMainGUI(m_ProjectsForDownload, m_Levels->checkedId());   // -1: none chosen
        qDebug() << "wchodze - na jednej nodze";
        break;
    default:
        break;
    }
}

void VexalPP_VexalServer_ConnectionWizard::getConnectionStatus(bool a_Connected)
{
    // The flag must be set first, because the refresh reads it. If another page is open, the
    // connection widgets change only when the first page is entered again; on the overview page
    // the refresh publishes the download details once more.
    m_Connected = a_Connected;
    getPageChangeInfo(currentId());
}

void VexalPP_VexalServer_ConnectionWizard::getPublishConnectionRequest()
{
    // A port that is none (or beyond 65535) asks for no connection: the field says why.
    QString why;
    const auto port = ServerLineProtocol::portNumber(m_Port->text(), &why);
    if (!port) {
        NumberFieldMark::refuse(m_Port, why);
        // The label takes text that looks like markup as rich text, so the reason is escaped to
        // show any typed "<" as it is. It stays until the next refresh of the page or the next
        // refusal.
        m_StatusLabel->setText(why.toHtmlEscaped());
        return;
    }
    // The field is rewritten with the parsed number before it is read for the signal, so the port
    // shown and the port sent are the same text.
    m_Port->setText(QString::number(*port));
    emit publishConnectionSettings(m_Server->text(), m_Port->text(), m_User->text(), m_Password->text());
}

void VexalPP_VexalServer_ConnectionWizard::getConnectionPageLock(bool) {}

void VexalPP_VexalServer_ConnectionWizard::getProjectBoundboxDefinition(SDoubleBBox) {}

void VexalPP_VexalServer_ConnectionWizard::getConnectionPageProgressUpdate(int a_Percent)
{
    m_ProgressLabel->setText(tr("Getting projects details information"));
    // QProgressBar ignores a value outside its range, so anything below 0 or above 100 leaves the
    // bar as it was.
    m_Progress->setValue(a_Percent);
}

// clear() deletes the old items, so no item pointer may be kept across a refill. Giving the item
// its list as parent inserts it at once, and the flags and check state set afterwards emit
// itemChanged. Callers must therefore cut their links first, or collectProjectsForDownload would
// run for every new unticked item and take its name out of the selection.
void VexalPP_VexalServer_ConnectionWizard::fillCheckList(QListWidget& list, const QStringList& names)
{
    list.clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Old links are cut before the refill and new ones made after it, so filling triggers no slot and
// repeated lists do not multiply the links. An empty list returns with none, which also leaves the
// manual area box unlinked until a list with names comes.
void VexalPP_VexalServer_ConnectionWizard::getProjectsList(QStringList a_Names)
{
    for (const QMetaObject::Connection& link : std::as_const(m_ProjectListLinks))
        disconnect(link);
    m_ProjectListLinks.clear();
    fillCheckList(*m_ProjectList, a_Names);
    if (m_ProjectList->count() == 0)
        return;
    m_ProjectListLinks
        << connect(m_ProjectList, &QListWidget::itemClicked, this,
                   &VexalPP_VexalServer_ConnectionWizard::generateProjectBBoxRequest)
        << connect(m_ProjectList, &QListWidget::itemChanged, this,
                   &VexalPP_VexalServer_ConnectionWizard::getSelectedItemsCount)
        << connect(m_ManualArea, &QCheckBox::toggled, this,
                   &VexalPP_VexalServer_ConnectionWizard::getManualInputBBoxUpdate);
}

// Follows the same order as getProjectsList: cut, refill, link. Here the links matter most, since
// itemChanged feeds the selection that is later published.
void VexalPP_VexalServer_ConnectionWizard::getDownloadProjectsList(QStringList a_Names)
{
    qDebug() << "The project list has come";
    for (const QMetaObject::Connection& link : std::as_const(m_DownloadListLinks))
        disconnect(link);
    m_DownloadListLinks.clear();
    fillCheckList(*m_DownloadList, a_Names);
    if (m_DownloadList->count() == 0)
        return;
    // One click is one box request, however many items the list has.
    m_DownloadListLinks
        << connect(m_DownloadList, &QListWidget::itemChanged, this,
                   &VexalPP_VexalServer_ConnectionWizard::collectProjectsForDownload)
        << connect(m_DownloadList, &QListWidget::itemClicked, this,
                   &VexalPP_VexalServer_ConnectionWizard::generateProjectBBoxRequest);
}

// Serves both lists. The request carries the text before the first colon, so "17: Harbour" asks
// for "17"; a text without a colon is sent whole. For a ticked item the download area becomes the
// box last stored by getSelectedItemBBox.
void VexalPP_VexalServer_ConnectionWizard::generateProjectBBoxRequest(QListWidgetItem* a_Item)
{
    if (!a_Item)
        return;
    emit publishProjectBBoxRequest(a_Item->text().section(':', 0, 0));
    if (a_Item->checkState() == Qt::Checked)
        m_DownloadRect = m_ProjectRect;
}

void VexalPP_VexalServer_ConnectionWizard::getSelectedItemsCount()
{
    int ticked = 0;
    for (int i = 0; i < m_ProjectList->count(); ++i)
        ticked += m_ProjectList->item(i)->checkState() == Qt::Checked ? 1 : 0;
    Q_UNUSED(ticked)
}

void VexalPP_VexalServer_ConnectionWizard::getSelectedItemBBox(SDoubleBBox a_Box)
{
    m_ProjectText->setPlainText(tr("Project Boundbox") + ":\nXMin: " + fixed3(a_Box.m_XMin) + "\n" + "XMax: "
                                + fixed3(a_Box.m_XMax) + "\n" + "YMin: " + fixed3(a_Box.m_YMin) + "\n" + "YMax: "
                                + fixed3(a_Box.m_YMax) + "\n");
    // Filled by position, both minima before both maxima, unlike the text above, which lists X
    // before Y. The Z range of the box is not kept.
    m_ProjectRect = SDoubleRect{a_Box.m_XMin, a_Box.m_YMin, a_Box.m_XMax, a_Box.m_YMax};
}

// Keeps the whole item text, not just the part before the colon as the box request does, so
// unticking finds the same entry again. itemChanged also fires for changes other than the tick, so
// a ticked item can come twice; removeDuplicates keeps its first place.
void VexalPP_VexalServer_ConnectionWizard::collectProjectsForDownload(QListWidgetItem* a_Item)
{
    if (!a_Item)
        return;
    setModal(true);
    if (a_Item->checkState() == Qt::Checked) {
        m_ProjectsForDownload << a_Item->text();
        m_ProjectsForDownload.removeDuplicates();
    } else {
        m_ProjectsForDownload.removeAll(a_Item->text());
    }
}

// Copies the area into the fields only when the box is ticked; unticking leaves the texts as they
// are.
void VexalPP_VexalServer_ConnectionWizard::getManualInputBBoxUpdate(bool a_On)
{
    if (!a_On)
        return;
    m_AreaXMin->setText(fixed3(m_DownloadRect.m_XMin));
    m_AreaYMin->setText(fixed3(m_DownloadRect.m_YMin));
    m_AreaXMax->setText(fixed3(m_DownloadRect.m_XMax));
    m_AreaYMax->setText(fixed3(m_DownloadRect.m_YMax));
}

// Clearing first drops the old choice, and the first item added to an empty combo box becomes
// current, so each new list selects the lowest view id.
void VexalPP_VexalServer_ConnectionWizard::setViewList(QMap<int, QString> a_Views)
{
    m_Views = a_Views;
    m_ViewBox->clear();
    for (auto it = m_Views.cbegin(); it != m_Views.cend(); ++it)   // ascending view id
        m_ViewBox->addItem(it.value(), it.key());
}

void VexalPP_VexalServer_ConnectionWizard::fitProjectAreRequest()
{
    SDoubleBBox box;
    box.m_XMin = m_DownloadRect.m_XMin;
    box.m_YMin = m_DownloadRect.m_YMin;
    box.m_XMax = m_DownloadRect.m_XMax;
    box.m_YMax = m_DownloadRect.m_YMax;
    // The stored rectangle is used for X and Y only, so the box gets a fixed Z range.
    box.m_ZMin = -10000.0;
    box.m_ZMax = 10000.0;
    // With no views listed, the request goes out with view id 0.
    const int viewId = m_ViewBox->count() > 0 ? m_ViewBox->currentData().toInt() : 0;
    emit publishFitProjectAreaRequest(box, viewId);
}

void VexalPP_VexalServer_ConnectionWizard::getpublishGetDownloadAreaRequest()
{
    qDebug() << "Asking for the download range";
    // Cleared before the request goes out, so that its receiver finds the wizard already non-modal
    // and the user can reach a view to draw in. Entering the connection page, a change in the
    // download list or setModalState can set it again.
    setModal(false);
    emit publishDefineDownloadAreaRequest(false, 0);
}

// Lets code outside the wizard set or clear the flag that the draw request clears.
void VexalPP_VexalServer_ConnectionWizard::setModalState(bool a_Modal)
{
    qDebug() << "Modal before the change:" << (isModal() ? 1 : 0);
    setModal(a_Modal);
    qDebug() << "Modal after the change:" << (isModal() ? 1 : 0);
}
