/*
 * Drives a login dialog by signals and slots: widgets fill m_Current, requests go out as signals,
 * and answers come back through slots that compare a connection id before touching any state. A
 * login starts in requestLogin, is confirmed by setConnectionHash and lost in connectionClosed; a
 * project click then asks for its box, which the answer stores in m_Current. Accepting ends in
 * done(), which checks login, project and box before it publishes anything. The combo box rows and
 * m_History share their indexes, so both must change together and in the same order. Code that
 * refills the combo box or the list disconnects its handler first, so that filling is not taken
 * for a user's choice.
 */
#include "serverplugin/ConnectionDialog.h"

#include "serverplugin/ServerLineProtocol.h"

#include "Common/StartupFile.h"
#include "Common/UsableCoordinates.h"
#include "Widgets/NumberFieldMark.h"
#include "Widgets/PlainMessageBox.h"
#include "Widgets/TypedNumberValidator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDebug>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

#include <limits>

namespace {

// Array key shared by the reader and the writer of the history; renaming it would leave the
// entries users have already stored unread.
const char* const kHistory = "VexalServerConnectionsHistory";

// The viewer's own settings, read as the viewer reads them: a pipe or a device in place of
// the file is never opened, so the dialog cannot wait on it.
QSettings historyStore()
{
    // QSettings can be neither copied nor moved, so the call has to be returned directly; putting
    // it into a named local first would not compile.
    return StartupFile::userSettings();
}

// Plain form with three decimals and a point whatever the locale, e.g. 1500000 gives
// "1500000.000". The box string published by done() is built from it, so no grouping spaces may be
// added here; formatGroupedNumber does that for display.
QString fixed3(double v)
{
    return QString::number(v, 'f', 3);
}

} // namespace

// NaN rather than zeros marks a range not read yet, because zeros could pass for real coordinates.
SDoubleBBox sServerConnectionEntry::noBox()
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    return SDoubleBBox{nan, nan, nan, nan, nan, nan};
}

void sServerConnectionEntry::copyFrom(const sServerConnectionEntry& o)
{
    // The whole struct is assigned and the own ranges are put back afterwards, so a field added
    // later is copied without a change here.
    const QStringList ranges = LoadRanges;
    *this = o;
    LoadRanges = ranges;
}

// The caller must have selected the array element with setArrayIndex. Missing keys give empty
// strings, 0.0 for the box and 0 for OVIndex, not the struct's own defaults of NaN and 7.
// LoadRanges is not part of the stored element and stays as it is.
void sServerConnectionEntry::read(QSettings& qs)
{
    Name = qs.value("Name").toString();
    Host = qs.value("Host").toString();
    Port = qs.value("Port").toString();
    User = qs.value("User").toString();
    Password = qs.value("Pwd").toString();
    ProjectId = qs.value("Project").toString();
    ProjectBox.m_XMin = qs.value("Proj_XMin", 0.0).toDouble();
    ProjectBox.m_YMin = qs.value("Proj_YMin", 0.0).toDouble();
    ProjectBox.m_ZMin = qs.value("Proj_ZMin", 0.0).toDouble();
    ProjectBox.m_XMax = qs.value("Proj_XMax", 0.0).toDouble();
    ProjectBox.m_YMax = qs.value("Proj_YMax", 0.0).toDouble();
    ProjectBox.m_ZMax = qs.value("Proj_ZMax", 0.0).toDouble();
    OVIndex = qs.value("OVIndex", 0).toInt();
}

// Password is left out on purpose: it belongs in the secret store, and rewriting the array through
// this method is what drops an old "Pwd" key. A new field needs its key both here and in read().
void sServerConnectionEntry::write(QSettings& qs) const
{
    qs.setValue("Name", Name);
    qs.setValue("Host", Host);
    qs.setValue("Port", Port);
    qs.setValue("User", User);
    qs.setValue("Project", ProjectId);
    qs.setValue("Proj_XMin", ProjectBox.m_XMin);
    qs.setValue("Proj_YMin", ProjectBox.m_YMin);
    qs.setValue("Proj_ZMin", ProjectBox.m_ZMin);
    qs.setValue("Proj_XMax", ProjectBox.m_XMax);
    qs.setValue("Proj_YMax", ProjectBox.m_YMax);
    qs.setValue("Proj_ZMax", ProjectBox.m_ZMax);
    qs.setValue("OVIndex", OVIndex);
}

// The order matters: buildForm creates the widgets that everything after it uses, and the name box
// is connected last, so that filling it from the history starts no login. A null passwords
// argument selects the keychain store.
VexalServerConnectionDialog::VexalServerConnectionDialog(std::unique_ptr<IHistoryPasswords> passwords, QWidget* parent)
    : QDialog(parent)
    , m_Passwords(passwords ? std::move(passwords) : std::make_unique<KeychainHistoryPasswords>())
{
    buildForm();
    setModal(true);
    loadConnectionHistory();
    connect(lineFilter, &QLineEdit::textChanged, this, &VexalServerConnectionDialog::filterProjectsList);
    connectNameBox(true);
}

VexalServerConnectionDialog::~VexalServerConnectionDialog() = default;

void VexalServerConnectionDialog::buildForm()
{
    resize(450, 581);
    setMinimumSize(450, 550);
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Makes a caption and appends it to m_Labels. The order of these calls is the order of the
    // texts in retranslate(), so a caption added or moved here needs the same change there.
    const auto label = [this](QWidget* buddy) {
        auto* l = new QLabel(this);
        l->setMaximumHeight(20);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        l->setBuddy(buddy);
        m_Labels << l;
        return l;
    };
    comboName = new QComboBox(this);
    comboName->setObjectName("comboName");
    comboName->setEditable(true);
    form->addRow(label(comboName), comboName);
    auto* historyButtons = new QHBoxLayout;
    historyButtons->addStretch();
    pushButton_saveToHistory = new QPushButton(this);
    pushButton_saveToHistory->setObjectName("pushButton_saveToHistory");
    pushButton_deleteFromHistory = new QPushButton(this);
    pushButton_deleteFromHistory->setObjectName("pushButton_deleteFromHistory");
    historyButtons->addWidget(pushButton_saveToHistory);
    historyButtons->addWidget(pushButton_deleteFromHistory);
    form->addRow(historyButtons);
    // Goes over the addresses of the members, so that each new QLineEdit lands in its own field.
    // The order address, port, user, password also fixes the places of their captions in m_Labels.
    for (QLineEdit** edit : {&lE_AddressUrl, &lE_AddressPort, &lE_UserName, &lE_Passwd}) {
        *edit = new QLineEdit(this);
        QLabel* l = label(*edit);
        QFont small = l->font();
        small.setPointSize(8);
        l->setFont(small);
        form->addRow(l, *edit);
    }
    lE_AddressUrl->setObjectName("lE_AddressUrl");
    lE_AddressPort->setObjectName("lE_AddressPort");
    lE_AddressPort->setInputMethodHints(Qt::ImhDigitsOnly);
    TypedNumberValidator::attach(lE_AddressPort);
    lE_UserName->setObjectName("lE_UserName");
    lE_Passwd->setObjectName("lE_Passwd");
    lE_Passwd->setEchoMode(QLineEdit::Password);
    // The peer's protocol has no encryption: the user is told once, where the password goes.
    labelPlainPassword = new QLabel(this);
    labelPlainPassword->setObjectName("labelPlainPassword");
    labelPlainPassword->setWordWrap(true);
    QFont note = labelPlainPassword->font();
    note.setPointSize(8);
    labelPlainPassword->setFont(note);
    form->addRow(QString(), labelPlainPassword);
    layout->addLayout(form);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    layout->addWidget(line);
    auto* projects = new QHBoxLayout;
    QLabel* projectsLabel = label(nullptr);
    projects->addWidget(projectsLabel);
    pbReadProjects = new QPushButton(this);
    pbReadProjects->setObjectName("pbReadProjects");
    pbReadProjects->setMaximumWidth(150);
    projects->addWidget(pbReadProjects);
    layout->addLayout(projects);
    listWidget = new QListWidget(this);
    listWidget->setObjectName("listWidget");
    // Rows are sorted by text and do not keep the server's order, so a project has to be found by
    // its item's text, not by its position in the received list.
    listWidget->setSortingEnabled(true);
    listWidget->setMaximumHeight(200);
    layout->addWidget(listWidget);
    auto* filter = new QFormLayout;
    lineFilter = new QLineEdit(this);
    lineFilter->setObjectName("lineFilter");
    filter->addRow(label(lineFilter), lineFilter);
    layout->addLayout(filter);
    cb_requestDetailedRanges = new QCheckBox(this);
    cb_requestDetailedRanges->setObjectName("cb_requestDetailedRanges");
    layout->addWidget(cb_requestDetailedRanges);
    ptextEditProps = new QPlainTextEdit(this);
    ptextEditProps->setObjectName("ptextEditProps");
    ptextEditProps->setReadOnly(true);
    ptextEditProps->setMaximumHeight(150);
    QLabel* propsLabel = label(ptextEditProps);
    propsLabel->setWordWrap(true);
    layout->addWidget(propsLabel);
    layout->addWidget(ptextEditProps);
    labelInfo = new QLabel(this);
    labelInfo->setTextFormat(Qt::PlainText); // hosts and errors from outside
    labelInfo->setObjectName("labelInfo");
    labelInfo->setMaximumHeight(12);
    layout->addWidget(labelInfo);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName("buttonBox");
    layout->addWidget(buttonBox);
    // QDialog::accept calls the virtual done(Accepted), so the checks in done() run on OK and can
    // keep the dialog open.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(pushButton_saveToHistory, &QPushButton::clicked, this,
            &VexalServerConnectionDialog::on_pushButton_saveToHistory_clicked);
    connect(pushButton_deleteFromHistory, &QPushButton::clicked, this,
            &VexalServerConnectionDialog::on_pushButton_deleteFromHistory_clicked);
    connect(pbReadProjects, &QPushButton::clicked, this, &VexalServerConnectionDialog::on_pbReadProjects_clicked);
    // Has to come last: it writes to the widgets made above through their member pointers.
    retranslate();
}

// Sets the texts and also resets the login fields to their defaults with an empty password. When
// loadTranslations calls it later, whatever was typed into those four fields is lost.
void VexalServerConnectionDialog::retranslate()
{
    setWindowTitle(tr("Vexal Server Connection"));
    // Matched to m_Labels by position: entry 0 is the name box, 1 to 4 are the login fields, then
    // the project list, the filter and the properties.
    const QStringList labels{tr("Connection name:"), tr("Server address:"), tr("Port:"),           tr("User name:"),
                             tr("Password:"),        tr("Projects:"),       tr("Filter projects:"), tr("Project properties:")};
    for (int i = 0; i < m_Labels.size() && i < labels.size(); ++i)
        m_Labels[i]->setText(labels[i]);
    pushButton_saveToHistory->setText(tr("Save"));
    pushButton_deleteFromHistory->setText(tr("Delete"));
    // No built-in login: the defaults come from the user's settings, empty unless set there.
    QSettings qs = historyStore();
    lE_AddressUrl->setText(qs.value("VexalServerDefaults/Host").toString());
    lE_AddressPort->setText(qs.value("VexalServerDefaults/Port", "45654").toString());
    lE_UserName->setText(qs.value("VexalServerDefaults/User").toString());
    lE_Passwd->clear();
    labelPlainPassword->setText(tr("The data server's protocol sends the password unencrypted: use it only on "
                                   "networks you trust."));
    pbReadProjects->setText(tr("Read projects"));
    cb_requestDetailedRanges->setText(tr("Request Detailed Info"));
    labelInfo->clear();
}

// Loads the plug-in's and Qt's own texts for a locale such as "de_DE". A missing file is only
// logged, and the texts stay in the source language or in that of a translator already installed.
// installTranslator takes no ownership, so both translators are members and live as long as the
// dialog.
void VexalServerConnectionDialog::loadTranslations(const QString& locale)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/translations";
    const QString name = QStringLiteral("VexalPP_VexalServer_%1").arg(locale);
    if (m_Translator.load(name, dir))
        QCoreApplication::installTranslator(&m_Translator);
    else
        qDebug() << "Translation file missed for VexalServer" << name;
    // Cuts the country part off: "de_DE" makes "qt_de_DE", and without its last three characters
    // that is "qt_de".
    const QString qtName = QStringLiteral("qt_%1").arg(locale).chopped(qMin<qsizetype>(3, locale.size()));
    if (m_QtTranslator.load(qtName, dir))
        QCoreApplication::installTranslator(&m_QtTranslator);
    else
        qDebug() << "QT Translation file missed" << qtName;
    retranslate();
}

// Switches the reaction to a chosen history row on or off. UniqueConnection keeps a repeated "on"
// from connecting twice, which would send two logins for one choice.
void VexalServerConnectionDialog::connectNameBox(bool on)
{
    if (on)
        connect(comboName, &QComboBox::currentIndexChanged, this,
                &VexalServerConnectionDialog::on_comboName_currentIndexChanged, Qt::UniqueConnection);
    else
        disconnect(comboName, &QComboBox::currentIndexChanged, this,
                   &VexalServerConnectionDialog::on_comboName_currentIndexChanged);
}

// The same switch for clicks in the project list; a double connection would ask for the box twice
// per click.
void VexalServerConnectionDialog::connectItemClicks(bool on)
{
    if (on)
        connect(listWidget, &QListWidget::itemClicked, this, &VexalServerConnectionDialog::generateProjectBBoxRequest,
                Qt::UniqueConnection);
    else
        disconnect(listWidget, &QListWidget::itemClicked, this, &VexalServerConnectionDialog::generateProjectBBoxRequest);
}

// Rebuilds m_History and the combo box from the settings, row for row. It leaves the name box
// disconnected, so the caller has to connect it again, as the constructor does.
void VexalServerConnectionDialog::loadConnectionHistory()
{
    // A combo box selects the first item added to it when it was empty; with the handler
    // connected, that alone would start a login.
    connectNameBox(false);
    m_History.clear();
    comboName->clear();
    QSettings qs = historyStore();
    bool clearPasswords = false;
    const int n = qs.beginReadArray(kHistory);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        sServerConnectionEntry e;
        e.read(qs);
        // A history of an older version holds the password in clear: it moves into the
        // secret store and leaves the settings.
        if (!e.Password.isEmpty()) {
            m_Passwords->store(e.Name, e.Password);
            clearPasswords = true;
        }
        m_History.append(e);
        comboName->addItem(e.Name);
    }
    qs.endArray();
    // Nothing is preselected. With row 0 left current, picking the first name would not change the
    // index, so its entry would not be loaded.
    comboName->setCurrentIndex(-1);
    // Done after the loop, because the whole array is replaced and m_History must hold every entry
    // by then.
    if (clearPasswords)
        writeConnectionHistory();
}

// Writes the complete m_History, not one changed entry. On failure the list in memory keeps its
// change, and the user sees the reason in the info line.
void VexalServerConnectionDialog::writeConnectionHistory()
{
    // The viewer's settings file, replaced through the one writer, as the viewer replaces it.
    QString error;
    const bool written = StartupFile::writeUserSettings(
        [this](QSettings& qs) {
            // The old array goes first: after a deletion from three entries to two, the keys of
            // the third would otherwise stay in the file, and so would old "Pwd" keys in the
            // elements that are kept.
            qs.remove(kHistory);
            qs.beginWriteArray(kHistory, int(m_History.size()));
            for (int i = 0; i < m_History.size(); ++i) {
                qs.setArrayIndex(i);
                m_History[i].write(qs);
            }
            qs.endArray();
        },
        &error);
    if (!written) {
        labelInfo->setText(tr("The connection history was not saved: %1").arg(error));
        qWarning().noquote() << "VexalServer connection history not saved:" << error;
    }
}

// Copies the typed fields only. ProjectId, ProjectBox and LoadRanges come from list clicks and
// server answers, OVIndex from the history, and they stay as they are.
void VexalServerConnectionDialog::takeFormIntoEntry()
{
    m_Current.Name = comboName->currentText();
    m_Current.Host = lE_AddressUrl->text();
    m_Current.Port = lE_AddressPort->text();
    m_Current.User = lE_UserName->text();
    m_Current.Password = lE_Passwd->text();
    // An unnamed connection is called after its project: project "P1" with OVIndex 3 becomes
    // "P1_OV3", with OVIndex 7 just "P1". With no project chosen the name is not usable, but
    // done() refuses that case later.
    if (m_Current.Name.isEmpty()) {
        m_Current.Name = m_Current.ProjectId;
        if (m_Current.OVIndex < 7)
            m_Current.Name = QStringLiteral("%1_OV%2").arg(m_Current.ProjectId).arg(m_Current.OVIndex);
    }
}

// The reverse of takeFormIntoEntry. The list is cut down to the entry's own project until a server
// list replaces it, and the stored box is shown in the properties field.
void VexalServerConnectionDialog::showEntryInForm()
{
    comboName->setEditText(m_Current.Name);
    lE_AddressUrl->setText(m_Current.Host);
    lE_AddressPort->setText(m_Current.Port);
    lE_UserName->setText(m_Current.User);
    lE_Passwd->setText(m_Current.Password);
    connectItemClicks(false);
    listWidget->clear();
    listWidget->addItem(m_Current.ProjectId);
    connectItemClicks(true);
    getSelectedItemBBox(m_Current.ProjectBox);
}

void VexalServerConnectionDialog::inform(const QString& text)
{
    if (m_Inform)
        m_Inform(tr("Information"), text);
    else
        PlainMessageBox::run(this, QMessageBox::Information, tr("Information"), text);
}

// Both ids count because the project list may arrive before setConnectionHash has turned the
// pending id into the current one. An empty id is refused first, since it would equal either
// member while that is unset.
bool VexalServerConnectionDialog::ownsAnswer(const QString& connectionId) const
{
    return !connectionId.isEmpty() && (connectionId == m_PendingConnectionId || connectionId == m_ConnectionId);
}

// Checks the fields, then logs in; the project list arrives later through getProjectsList. Each
// refusal returns before requestLogin, so an existing login stays in place.
void VexalServerConnectionDialog::on_pbReadProjects_clicked()
{
    if (lE_AddressUrl->text().isEmpty() || lE_AddressPort->text().isEmpty() || lE_UserName->text().isEmpty()
        || lE_Passwd->text().isEmpty()) {
        inform(tr("Enter all connection parameters before reading projects."));
        return;
    }
    if (!ServerLineProtocol::isLatin1(lE_UserName->text()) || !ServerLineProtocol::isLatin1(lE_Passwd->text())) {
        inform(tr("The user name or password holds characters the server's protocol cannot carry (only Latin-1 "
                  "letters). Nothing was sent."));
        return;
    }
    // Must come before requestLogin: takePort may rewrite the port text, and done() compares the
    // form with the login recorded there. Recording first could make an unchanged form look
    // edited.
    if (!takePort())
        return;
    requestLogin();
    // A filter left from the previous list would show a text that the newly filled rows do not
    // follow.
    lineFilter->clear();
}

bool VexalServerConnectionDialog::takePort()
{
    QString why;
    const auto port = ServerLineProtocol::portNumber(lE_AddressPort->text(), &why);
    if (!port) {
        NumberFieldMark::refuse(lE_AddressPort, why);
        inform(why);
        return false;
    }
    // The port as the records and the login carry it, whatever form it was typed in.
    lE_AddressPort->setText(QString::number(*port));
    return true;
}

// Compared as a whole list in done(), exactly as typed: even a space added after the host makes it
// a different login.
QStringList VexalServerConnectionDialog::formLogin() const
{
    return {lE_AddressUrl->text(), lE_AddressPort->text(), lE_UserName->text(), lE_Passwd->text()};
}

// Starts a new login and gives up the old one at once, so that OK is refused until
// setConnectionHash confirms the new id.
void VexalServerConnectionDialog::requestLogin()
{
    m_ConnectionId.clear();
    m_ConnectedLogin.clear();
    // Recorded before the signal, because directly connected slots run inside emit and could
    // already answer; setConnectionHash would then copy the details of the previous login.
    m_RequestedLogin = formLogin();
    emit publishConnectionRequest(lE_AddressUrl->text(), lE_AddressPort->text(), lE_UserName->text(),
                                  lE_Passwd->text(), comboName->currentText());
    setInfoLabel(tr("Connecting to server..."));
}

// Replaces the list with the server's projects and, if the current entry names a project, selects
// it again and asks for its box. An empty list leaves the clicks disconnected.
void VexalServerConnectionDialog::getProjectsList(QString connectionId, QStringList projects)
{
    if (!ownsAnswer(connectionId))
        return;   // the list of another login (a stored connection opened meanwhile)
    connectItemClicks(false);
    listWidget->clear();
    for (const QString& p : projects)
        listWidget->addItem(p);
    if (listWidget->count() == 0) {
        setInfoLabel(tr("There are no published projects on the server."));
        return;
    }
    connectItemClicks(true);
    setInfoLabel(" ");
    if (!m_Current.ProjectId.isEmpty()) {
        for (int row = 0; row < listWidget->count(); ++row)
            if (listWidget->item(row)->text().startsWith(m_Current.ProjectId)) {
                listWidget->setCurrentRow(row);
                // While the login is still only pending there is no id to send the request with,
                // so the row is just highlighted.
                if (!m_ConnectionId.isEmpty())
                    generateProjectBBoxRequest(listWidget->item(row));
                break;
            }
    }
}

// Makes the item's project the current one and asks for its box. The id is the text before the
// first colon: "P1:North" gives "P1", and a text without a colon is taken whole.
void VexalServerConnectionDialog::generateProjectBBoxRequest(QListWidgetItem* item)
{
    qDebug() << "BBOX Please";
    m_Current.ProjectId = item->text().section(':', 0, 0);
    // Without this reset, done() could accept the new project together with the box of the
    // previous one.
    m_Current.ProjectBox = sServerConnectionEntry::noBox();   // until this project's box arrives
    setInfoLabel(tr("Reading project range..."));
    ptextEditProps->clear();
    emit publishProjectBBoxRequest_New(m_ConnectionId, m_Current.ProjectId);
}

// Inserts spaces from the right, so earlier positions stay valid. For 1500000 with 3 decimals the
// point is at 7: a space goes in at 4, then at 1, giving "1 500 000.000". A minus sign moves the
// lower limit to 1, so "-500.000" does not become "- 500.000".
QString VexalServerConnectionDialog::formatGroupedNumber(double value, int decimals)
{
    QString text = QString::number(value, 'f', decimals);
    const qsizetype point = text.indexOf('.');
    qsizetype end = point < 0 ? text.size() : point;
    const qsizetype start = text.startsWith('-') ? 1 : 0;
    for (qsizetype at = end - 3; at > start; at -= 3)
        text.insert(at, ' ');
    return text;
}

// Takes a box for the logged-in connection; unlike the project list, a pending id is not enough.
// The values are stored unchecked here, and done() tests them with isUsableBox.
void VexalServerConnectionDialog::getSelectedItemBBox_New(QString connectionId, SDoubleBBox box)
{
    if (connectionId != m_ConnectionId)
        return;
    QString text = tr("Project Boundbox") + ":\nXMin: " + formatGroupedNumber(box.m_XMin, 3) + "\n";
    text += "XMax: " + formatGroupedNumber(box.m_XMax, 3) + "\n";
    text += "YMin: " + formatGroupedNumber(box.m_YMin, 3) + "\n";
    text += "YMax: " + formatGroupedNumber(box.m_YMax, 3) + "\n";
    text += "ZMin: " + formatGroupedNumber(box.m_ZMin, 3) + "\n";
    text += "ZMax: " + formatGroupedNumber(box.m_ZMax, 3) + "\n";
    m_Current.ProjectBox = box;
    ptextEditProps->setPlainText(text);
    setInfoLabel(" ");
}

// Shows a box without an id check, as showEntryInForm needs for stored entries. An unusable box is
// still stored, so that done() refuses it, but the properties field stays blank instead of showing
// "nan".
void VexalServerConnectionDialog::getSelectedItemBBox(SDoubleBBox box)
{
    if (!isUsableBox(box)) {   // no range read yet
        m_Current.ProjectBox = box;
        ptextEditProps->clear();
        return;
    }
    QString text = tr("Project Boundbox") + ":\nXMin: " + formatGroupedNumber(box.m_XMin, 3) + "\n";
    text += "XMax: " + fixed3(box.m_XMax) + "\n";
    text += "YMin: " + fixed3(box.m_YMin) + "\n";
    text += "YMax: " + fixed3(box.m_YMax) + "\n";
    text += "ZMin: " + fixed3(box.m_ZMin) + "\n";
    text += "ZMax: " + fixed3(box.m_ZMax) + "\n";
    m_Current.ProjectBox = box;
    ptextEditProps->setPlainText(text);
    setInfoLabel(" ");
}

void VexalServerConnectionDialog::getProjectOverviews(QString, QStringList, int) {}

void VexalServerConnectionDialog::getProjectLoads(QString connectionId, QStringList loadRanges)
{
    if (connectionId != m_ConnectionId)
        return;
    setInfoLabel(loadRanges.isEmpty() ? tr("There is no data range information on the server for selected project")
                                      : tr("Reading finished"));
    m_Current.LoadRanges = loadRanges;
}

// Changes the info line only. Whether OK is accepted depends on m_ConnectionId, which
// setConnectionHash, requestLogin and connectionClosed maintain.
void VexalServerConnectionDialog::getConnectionStatus(bool connected)
{
    setInfoLabel(connected ? tr("Connected") : tr("Disconnected"));
}

void VexalServerConnectionDialog::setInfoLabel(QString text)
{
    labelInfo->setText(text);
}

void VexalServerConnectionDialog::setConnectionHash(QString id)
{
    // Only the login this dialog asked for becomes its connection.
    if (id != m_PendingConnectionId)
        return;
    qDebug() << "VexalServerConnectionDialog: logged in as connection" << id;
    m_ConnectionId = id;
    // The details as they were sent, not as the form shows them now: the user may have edited the
    // fields while the login was under way.
    m_ConnectedLogin = m_RequestedLogin;
}

// Forgets the login, so done() refuses OK until a new one succeeds. The form and the chosen
// project stay, so pressing "Read projects" is enough. The empty id is tested apart because
// m_ConnectionId is itself empty during a new login.
void VexalServerConnectionDialog::connectionClosed(QString connectionId)
{
    if (connectionId.isEmpty() || connectionId != m_ConnectionId)
        return;
    m_ConnectionId.clear();
    m_ConnectedLogin.clear();
    setInfoLabel(tr("The server closed the connection: press \"Read projects\" to connect again"));
}

void VexalServerConnectionDialog::on_pbFilter_clicked()
{
    filterProjectsList(lineFilter->text());
}

// Hides rows instead of removing them, so clearing the filter brings them back without asking the
// server. A blank pattern shows every row, and upper and lower case count as equal.
void VexalServerConnectionDialog::filterProjectsList(QString pattern)
{
    const bool all = pattern.trimmed().isEmpty();
    for (int row = 0; row < listWidget->count(); ++row) {
        QListWidgetItem* item = listWidget->item(row);
        item->setHidden(!all && !item->text().contains(pattern, Qt::CaseInsensitive));
    }
}

// Loads the chosen history entry into the form and logs in with it at once. The row serves
// directly as index into m_History; -1, meaning no selection, is ignored.
void VexalServerConnectionDialog::on_comboName_currentIndexChanged(int index)
{
    if (index < 0 || index >= m_History.size())
        return;
    m_Current.copyFrom(m_History[index]);
    // Replaces whatever password the entry in memory held; when the store has none for this name,
    // the field is shown empty.
    m_Current.Password = m_Passwords->retrieve(m_Current.Name).value_or(QString());
    showEntryInForm();
    requestLogin();
    // The entry's project box is asked for once its own login has answered with the project
    // list (getProjectsList), never on a connection of an earlier choice.
    if (listWidget->count() > 0)
        listWidget->setCurrentRow(0);
}

// Saves the form under the typed name: an entry with that name is overwritten but keeps its own
// LoadRanges, otherwise a new one is added at the end.
void VexalServerConnectionDialog::on_pushButton_saveToHistory_clicked()
{
    if (comboName->currentText().isEmpty()) {
        inform(tr("Enter the connection name before saving it to history."));
        return;
    }
    takeFormIntoEntry();
    bool found = false;
    for (sServerConnectionEntry& e : m_History)
        if (e.Name == m_Current.Name) {
            e.copyFrom(m_Current);
            found = true;
        }
    if (!found) {
        m_History.append(m_Current);
        // The first item added to an empty combo box becomes current, which would reload the entry
        // just saved and start a login.
        connectNameBox(false);
        comboName->addItem(m_Current.Name);
        connectNameBox(true);
    }
    // An empty password field leaves the secret already stored for this name untouched.
    if (!m_Current.Password.isEmpty())
        m_Passwords->store(m_Current.Name, m_Current.Password);
    writeConnectionHistory();
}

// Removes the first entry with the name shown, from the combo box, the secret store, m_History and
// the settings. A name that is not in the history changes nothing stored.
void VexalServerConnectionDialog::on_pushButton_deleteFromHistory_clicked()
{
    if (comboName->currentText().isEmpty())
        return;
    takeFormIntoEntry();
    for (int i = 0; i < m_History.size(); ++i) {
        if (m_History[i].Name != m_Current.Name)
            continue;
        const int j = comboName->findText(m_Current.Name);
        if (j >= 0) {
            // Moves to the row above first: deleting row 3 selects row 2, deleting row 1 selects
            // row 0. The handler is still connected and the rows still match m_History, so a
            // change of row loads that entry and starts its login.
            comboName->setCurrentIndex(j <= 1 ? 0 : j - 1);
            // Removing a row can shift the current index, and until m_History shrinks too, the
            // handler would read the wrong entry.
            connectNameBox(false);
            comboName->removeItem(j);
            connectNameBox(true);
        }
        // The name is taken from m_History, because m_Current may by now hold the neighbour
        // selected above.
        m_Passwords->remove(m_History[i].Name);
        m_History.remove(i);
        writeConnectionHistory();
        // Stops at once: the removal has shifted the entries behind i.
        return;
    }
}

// On showing the dialog with a history row selected, the form is filled again from m_Current, so
// edits not yet taken over are dropped. No login is started by this.
void VexalServerConnectionDialog::setVisible(bool visible)
{
    if (visible && comboName->currentIndex() >= 0)
        showEntryInForm();
    QDialog::setVisible(visible);
}

// Cancel closes without checks or signals. On OK each failed check writes its reason to the info
// line and returns without calling QDialog::done, which keeps the dialog open.
void VexalServerConnectionDialog::done(int result)
{
    if (result != QDialog::Accepted) {
        QDialog::done(result);
        return;
    }
    takeFormIntoEntry();
    // Every download of the connection goes through this login: one that cannot log in, or
    // is not the login shown, would fail each of them later.
    if (m_Current.Host.isEmpty() || m_Current.Port.isEmpty() || m_Current.User.isEmpty()
        || m_Current.Password.isEmpty()) {
        setInfoLabel(tr("Enter the server address, port, user name and password"));
        return;
    }
    if (m_ConnectionId.isEmpty() || m_ConnectedLogin != formLogin()) {
        setInfoLabel(tr("Not logged in with these details: press \"Read projects\""));
        return;
    }
    if (m_Current.ProjectId.isEmpty()) {
        setInfoLabel(tr("Select project from the list"));
        return;
    }
    // A project whose box never came (a failed or refused reply) is no connection: its
    // zeros would become the project's origin.
    if (!isUsableBox(m_Current.ProjectBox)) {
        setInfoLabel(tr("The range of project %1 has not been read; select it again").arg(m_Current.ProjectId));
        return;
    }
    // Six numbers joined by '#', minimum and maximum per axis: X, then Y, then Z, e.g.
    // "0.000#100.000#0.000#50.000#-5.000#20.000". This is not the order in which write() stores
    // the box.
    const SDoubleBBox& b = m_Current.ProjectBox;
    const QString box = QStringList{fixed3(b.m_XMin), fixed3(b.m_XMax), fixed3(b.m_YMin), fixed3(b.m_YMax),
                                    fixed3(b.m_ZMin), fixed3(b.m_ZMax)}.join('#');
    // Receivers get the settings first, then the load ranges, then the exit status, with the same
    // connection id in all three signals, and the dialog closes after that.
    emit publishConnectionSettingsForPM_New(m_ConnectionId, m_Current.Host, m_Current.Port, m_Current.User,
                                            m_Current.Password, m_Current.ProjectId, m_Current.Name, box,
                                            m_Current.OVIndex);
    emit publishConnectionSettingsForPM_LoadRanges(m_ConnectionId, m_Current.LoadRanges);
    emit publishUIExitStatus_New(m_ConnectionId, 1);
    QDialog::done(result);
}
