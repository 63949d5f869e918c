/*
 * Lets the user describe a WMS source, read its layers from the server and keep named sources in a
 * history. One definition, wmsdef, goes into the widgets through SetData and DataToControls and
 * comes back through ControlsToData and GetData. Reading layers sends a GetCapabilities request;
 * each redirect returns to the same finished handler, under one deadline, and the answer refills
 * wmsdef.layers and the table. Table row i stands for wmsdef.layers[i], and entry i of the name
 * list for history[i], so a change to one side of a pair needs the same change on the other.
 */
#include "WMS/Dialogs/WMSSourceDialog.h"

#include "Common/LogCategories.h"
#include "Common/StartupFile.h"
#include "Settings/ViewerState.h"
#include "WMS/WmsCapabilities.h"
#include "WMS/WmsRedirect.h"
#include "WMS/WmsTiledSource.h"
#include "WMS/WmsUrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QSettings>
#include <QStringDecoder>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

namespace {

// One value for every dialog of the process, read when a request starts and again for the message
// about a missing answer.
int g_timeoutMs = 30000;

// The rectangle of the decoration size centred in r.
QRect centred(const QRect& r, const QSize& size)
{
    return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, r);
}

// The style's own margin beside an item's content plus one pixel; the application's style stands
// in when the option carries no widget.
int focusMargin(const QStyleOptionViewItem& option)
{
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    return style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
}

} // namespace

// The base class would draw the check box at the left of the cell, so a checkable cell in column 0
// is handed over as a narrow rectangle around its centre. The copy of the option keeps the
// caller's untouched, and other cells pass through as they are.
void ItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem o(option);
    if (index.column() == 0 && (index.flags() & Qt::ItemIsUserCheckable)) {
        const int margin = focusMargin(option);
        const QSize size = option.decorationSize + QSize(5, 0);
        o.rect = centred(option.rect.adjusted(margin, 0, -margin, 0), size);
    }
    QStyledItemDelegate::paint(painter, o, index);
}

// Replaces the base class's handling, which looks for clicks where an uncentred box would be.
// Returning false leaves the event to the view. The new state goes to the model, and the table's
// cellChanged signal then carries it to the dialog.
bool ItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                               const QModelIndex& index)
{
    const Qt::ItemFlags flags = model->flags(index);
    const QVariant value = index.data(Qt::CheckStateRole);
    if (!(flags & Qt::ItemIsUserCheckable) || !(flags & Qt::ItemIsEnabled) || !value.isValid())
        return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        // The margins are equal on both sides, so they do not move the centre: in a cell from x =
        // 0, 50 wide, with margin 3 and a box 16 wide, the box begins at 6 + 19 - 8 = 17, around
        // the middle of what paint draws.
        const int margin = focusMargin(option);
        const QRect box = centred(option.rect.adjusted(2 * margin, 0, -2 * margin, 0), option.decorationSize);
        if (!box.contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
            return false;
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key != Qt::Key_Space && key != Qt::Key_Select)
            return false;
    } else {
        return false;
    }
    // Anything other than Checked, a partial state included, becomes Checked.
    const Qt::CheckState state =
        Qt::CheckState(value.toInt()) == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    return model->setData(index, state, Qt::CheckStateRole);
}

// Zero and negative values become 1 ms. A deadline already running keeps its length; the new value
// counts from the next press of the read button.
void WMSSourceDialog::setTimeoutMs(int ms)
{
    g_timeoutMs = std::max(1, ms);
}

WMSSourceDialog::WMSSourceDialog(QWidget* parent) : QDialog(parent)
{
    // Must come first: everything below uses the widgets made here.
    buildForm();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    // It shows what servers and files said (a settings file's name among them): text only.
    labelStatus->setTextFormat(Qt::PlainText);
    setStatus(QStringLiteral(" "));
    LoadWMSHistory();
    comboName->setFocus();
    listError->clear();
    layersTable->setColumnWidth(0, 50);
    // A view does not take ownership of its delegate, so the table is given as its parent too.
    layersTable->setItemDelegate(new ItemDelegate(layersTable));
    connect(layersTable, &QTableWidget::cellChanged, this, &WMSSourceDialog::cellChanged);
    layersTable->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(layersTable, &QWidget::customContextMenuRequested, this, &WMSSourceDialog::customMenuTableView);
    connect(comboName, &QComboBox::currentIndexChanged, this, &WMSSourceDialog::on_comboName_currentIndexChanged);
    connect(pushButton_saveToHistory, &QPushButton::clicked, this,
            &WMSSourceDialog::on_pushButton_saveToHistory_clicked);
    connect(pushButton_deleteFromHistory, &QPushButton::clicked, this,
            &WMSSourceDialog::on_pushButton_deleteFromHistory_clicked);
    // Connected to pressed, not clicked: the request starts as the button goes down, and moving
    // the mouse away before releasing does not cancel it.
    connect(pushButton, &QPushButton::pressed, this, &WMSSourceDialog::selectWMSlayers);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Accepting and rejecting both end in finished, so a closed dialog has no request left
    // running.
    connect(this, &QDialog::finished, this, [this] { abortRequest(); });
}

// Stops the request while the members still exist; the network manager, a child object, is deleted
// only later, by the base class.
WMSSourceDialog::~WMSSourceDialog()
{
    abortRequest();
}

// The constructor connects the on_... slots by hand. Calling QMetaObject::connectSlotsByName as
// well would connect those declared as slots a second time, because the object names set here
// match them.
void WMSSourceDialog::buildForm()
{
    setObjectName(QStringLiteral("WMSSourceDialog"));
    setWindowTitle(tr("WMS source definition"));
    setWindowModality(Qt::ApplicationModal);
    resize(486, 490);
    setMinimumSize(486, 490);
    setMaximumSize(99999, 999999);
    // Returns a plain QWidget pointer, so each use casts back to the type it has just created.
    auto named = [](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    auto* label2 = named(new QLabel(tr("User source name:"), this), "label_2");
    comboName = static_cast<QComboBox*>(named(new QComboBox(this), "comboName"));
    comboName->setEditable(true);
    pushButton_saveToHistory = static_cast<QPushButton*>(named(new QPushButton(tr("Save"), this), "pushButton_saveToHistory"));
    pushButton_deleteFromHistory =
        static_cast<QPushButton*>(named(new QPushButton(tr("Delete"), this), "pushButton_deleteFromHistory"));
    auto* label3 = named(new QLabel(tr("Service URL:"), this), "label_3");
    lineEdit_2 = static_cast<QLineEdit*>(named(new QLineEdit(this), "lineEdit_2"));
    pushButton = static_cast<QPushButton*>(named(new QPushButton(tr("Read layers"), this), "pushButton"));
    layersTable = static_cast<QTableWidget*>(named(new QTableWidget(0, 2, this), "layersTable"));
    auto* select = new QTableWidgetItem(tr("Select"));
    select->setTextAlignment(Qt::AlignCenter);
    layersTable->setHorizontalHeaderItem(0, select);
    layersTable->setHorizontalHeaderItem(1, new QTableWidgetItem(tr("Layer Title")));
    layersTable->horizontalHeader()->setStretchLastSection(true);
    auto* labelCrs = named(new QLabel(tr("Coords System:"), this), "label_CRS");
    label_CRSValue = static_cast<QLabel*>(named(new QLabel(QStringLiteral("..."), this), "label_CRSValue"));
    label_CRSValue->setTextFormat(Qt::PlainText); // the server's name of the system
    labelStatus = static_cast<QLabel*>(named(new QLabel(QStringLiteral("......"), this), "labelStatus"));
    cbReverseXY = static_cast<QCheckBox*>(named(new QCheckBox(tr("Reverse coordinates order (XY -> YX)"), this), "cbReverseXY"));
    listError = static_cast<QListWidget*>(named(new QListWidget(this), "listError"));
    QFont small = listError->font();
    small.setPointSize(7);
    listError->setFont(small);
    listError->setSelectionMode(QAbstractItemView::ContiguousSelection);
    buttonBox = static_cast<QDialogButtonBox*>(named(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel,
                                                                          Qt::Horizontal, this),
                                                     "buttonBox"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(label2, 0, 0);
    grid->addWidget(comboName, 0, 1);
    grid->addWidget(pushButton_saveToHistory, 0, 2);
    grid->addWidget(pushButton_deleteFromHistory, 0, 3);
    grid->addWidget(label3, 1, 0);
    grid->addWidget(lineEdit_2, 1, 1, 1, 2);
    grid->addWidget(pushButton, 1, 3);
    grid->addWidget(layersTable, 2, 0, 1, 4);
    grid->addWidget(labelCrs, 3, 0);
    grid->addWidget(label_CRSValue, 3, 1, 1, 3);
    // A row of its own as wide as the dialog, wrapped: a refusal names a server and the rule
    // it broke, and is read whole (the tool tip holds it too, for a name too long to wrap).
    labelStatus->setWordWrap(true);
    grid->addWidget(labelStatus, 4, 0, 1, 4);
    grid->addWidget(cbReverseXY, 5, 0, 1, 4);
    grid->addWidget(listError, 6, 0, 1, 4);
    grid->addWidget(buttonBox, 7, 0, 1, 4);
    // The layer table and the message list share the spare height 3 to 1: of 100 extra pixels the
    // table takes about 75.
    grid->setRowStretch(2, 3);
    grid->setRowStretch(6, 1);
    setTabOrder(pushButton_saveToHistory, pushButton);
    setTabOrder(pushButton, layersTable);
    setTabOrder(layersTable, cbReverseXY);
}

// More than a getter: it reads the form into wmsdef first, which can also move a typed password
// into the secret store.
wmssourcedef WMSSourceDialog::GetData()
{
    ControlsToData();
    return wmsdef;
}

void WMSSourceDialog::SetData(const wmssourcedef& def)
{
    // Remembering the address that the given layers belong to lets selectWMSlayers keep them when
    // the same address is read again.
    wmsdef = def;
    layersAddress = WmsUrl::withoutPassword(def.url.trimmed());
    DataToControls();
}

// The coordinate system is not read here, since cellChanged already put it into wmsdef when a
// layer was ticked.
void WMSSourceDialog::ControlsToData()
{
    wmsdef.name = comboName->currentText();
    QString url = lineEdit_2->text().trimmed();
    // The password is the secret store's; everything that keeps the definition keeps the
    // URL without it.
    const QString password = WmsUrl::password(url);
    // An empty password leaves a stored one alone, so a URL typed without its password does not
    // erase it. The text in the line edit stays as typed.
    if (!password.isEmpty()) {
        appstate.secrets().store(WmsUrl::secretKey(url), password);
        url = WmsUrl::withoutPassword(url);
    }
    wmsdef.url = url;
    // Matched by index; a layer without a row or a check item counts as not ticked.
    for (int i = 0; i < wmsdef.layers.size(); ++i) {
        const QTableWidgetItem* item = i < layersTable->rowCount() ? layersTable->item(i, 0) : nullptr;
        wmsdef.layers[i].set = item && item->checkState() == Qt::Checked;
    }
    // Comes after the loop, so that GetTitles works on the ticks just copied.
    if (wmsdef.name.isEmpty())
        wmsdef.name = wmsdef.GetTitles();
    wmsdef.reverseXY = cbReverseXY->isChecked();
}

// Appends one row, so the callers empty the table first and then add the layers in the order of
// wmsdef.layers; otherwise row and layer numbers would part.
void WMSSourceDialog::addLayerRow(const wmslayer& layer)
{
    const int row = layersTable->rowCount();
    // Without this, putting in a ticked item would raise cellChanged, and filling the table would
    // change the coordinate system as if the user had ticked the layer. The table's inner model is
    // not blocked, so the view still updates.
    const QSignalBlocker quiet(layersTable);
    layersTable->insertRow(row);
    auto* check = new QTableWidgetItem(QString());
    check->setTextAlignment(Qt::AlignCenter);
    // Neither selectable nor editable: the cell can only be ticked.
    check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    check->setCheckState(layer.set ? Qt::Checked : Qt::Unchecked);
    layersTable->setItem(row, 0, check);
    auto* title = new QTableWidgetItem(layer.title);
    title->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layersTable->setItem(row, 1, title);
}

void WMSSourceDialog::DataToControls()
{
    // Changes the text only, not the current entry, so it does not come back through
    // on_comboName_currentIndexChanged.
    comboName->setEditText(wmsdef.name);
    lineEdit_2->setText(wmsdef.url);
    layersTable->setRowCount(0);
    for (const wmslayer& l : std::as_const(wmsdef.layers))
        addLayerRow(l);
    cbReverseXY->setChecked(wmsdef.reverseXY);
    label_CRSValue->setText(wmsdef.srs.name);
}

// Does nothing when no request is running, so callers need not check. The order matters: abort()
// emits finished at once, so the reply is forgotten and disconnected before it.
void WMSSourceDialog::abortRequest()
{
    if (deadline)
        deadline->stop();
    if (QNetworkReply* old = reply.data()) {
        reply = nullptr; // its finished signal now reads nothing
        old->disconnect(this);
        old->abort();
        old->deleteLater();
    }
}

// Starts a new read and drops one still running. The stored password goes only into the local copy
// of the address, not into the line edit.
void WMSSourceDialog::selectWMSlayers()
{
    QString typed = lineEdit_2->text().trimmed();
    if (WmsUrl::password(typed).isEmpty())
        if (const std::optional<QString> pw = appstate.secrets().retrieve(WmsUrl::secretKey(typed)))
            typed = WmsUrl::withPassword(typed, *pw);
    // The tiled source forms the capabilities URL; making it also prepares the WMS cache
    // directory and clears its expired maps.
    const QString url = wmssource(typed).checksrc();
    setStatus(tr("Initializing..."));
    listError->clear();
    // Before the flags below are reset and a new reply is stored, so that nothing of the earlier
    // request can touch the state of the new one.
    abortRequest();
    // Another address: the layers of the one before go now, whatever this one answers.
    requestedAddress = WmsUrl::withoutPassword(lineEdit_2->text().trimmed());
    // Compared without passwords, so a changed password alone keeps the layers. With the same
    // address the old layers and their ticks also survive a failed request, until a new answer is
    // parsed.
    if (requestedAddress != layersAddress) {
        wmsdef.layers.clear();
        layersTable->setRowCount(0);
        layersAddress = requestedAddress;
    }
    // Made at the first read and kept for the later ones.
    if (!manager) {
        manager = new QNetworkAccessManager(this);
        manager->setProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
        deadline = new QTimer(this);
        deadline->setSingleShot(true);
        // Looks up the current reply when it fires, so it also ends a request that a redirect
        // started. The flag is set before abort(), which emits finished at once:
        // selectLayersFinished already reads it.
        connect(deadline, &QTimer::timeout, this, [this] {
            if (QNetworkReply* r = reply.data()) {
                replyTimedOut = true;
                r->abort();
            }
        });
    }
    replyTooLarge = replyTimedOut = false;
    // Kept for every hop: redirects are judged against the address typed here, not against the
    // server before.
    typedServerUrl = url;
    redirectsFollowed = 0;
    label_CRSValue->setText(QStringLiteral("..."));
    setStatus(tr("Requesting..."));
    listError->clear();
    sendCapabilities(QUrl(url));
    // Not restarted by a redirect: with 30000 ms, a redirect that arrives after 20 s leaves the
    // next server 10 s.
    deadline->start(g_timeoutMs); // for the request and its redirects together
}

// Sends one hop, either the first request or an accepted redirect, and makes its reply the current
// one.
void WMSSourceDialog::sendCapabilities(const QUrl& url)
{
    QNetworkRequest request{url};
    request.setRawHeader("User-Agent", "Qt NetworkAccess 1.2");
    // A redirect comes back here and is judged by the one rule of WMS redirects, the server
    // typed here counting as accepted: a server cannot send the request on to another.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    qCDebug(lcWms).noquote() << "GetCapabilities send: " + WmsUrl::redacted(url.toString(QUrl::FullyEncoded));
    reply = manager->get(request);
    QNetworkReply* r = reply.data();
    // Ends the download as soon as it passes the limit, instead of letting the reply buffer
    // everything; an answer of exactly the limit is accepted. As with the deadline, the flag must
    // be set before abort().
    connect(r, &QNetworkReply::downloadProgress, this, [this, r](qint64 received, qint64) {
        if (r == reply.data() && received > WmsCapabilitiesParser::kMaxAnswerBytes) {
            replyTooLarge = true;
            r->abort();
        }
    });
    connect(r, &QNetworkReply::finished, this, &WMSSourceDialog::selectLayersFinished);
}

// The tool tip is trimmed, so the blank status " " shows none.
void WMSSourceDialog::setStatus(const QString& text)
{
    labelStatus->setText(text);
    labelStatus->setToolTip(text.trimmed());
}

void WMSSourceDialog::showError(const QString& first, const QString& second)
{
    setStatus(tr("Error:"));
    listError->clear();
    listError->addItem(first);
    listError->addItem(second);
}

// Ends every hop: it follows an accepted redirect, or reports a refusal or failure, or fills the
// layers. Each path that does not send another request stops the deadline.
void WMSSourceDialog::selectLayersFinished()
{
    auto* finished = qobject_cast<QNetworkReply*>(sender());
    if (!finished || finished != reply.data())
        return; // an earlier request's answer: only the latest is read
    // Cleared at once, so the deadline finds nothing to abort. The reply is emitting this very
    // signal, so it is deleted later and can still be read below.
    reply = nullptr;
    finished->deleteLater();
    // Zero when no HTTP answer came, which falls outside the redirect range.
    const int status = finished->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QUrl location = QUrl::fromEncoded(finished->rawHeader("Location").trimmed());
    // The flags come first because an aborted reply may already hold redirect headers. A 3xx
    // answer without a Location is treated as an ordinary answer.
    if (!replyTimedOut && !replyTooLarge && status >= 300 && status < 400 && !location.isEmpty()) {
        const QUrl target = finished->url().resolved(location);
        const QString refusal =
            WmsRedirect::refusal(target, redirectsFollowed, appstate.wmsHosts(), typedServerUrl);
        if (refusal.isEmpty()) {
            ++redirectsFollowed;
            sendCapabilities(target);
            return;
        }
        deadline->stop();
        // The rule's words as a sentence: "Redirect to http://host:8080 refused: ...".
        setStatus(refusal.left(1).toUpper() + refusal.mid(1) + QLatin1Char('.'));
        listError->clear();
        return;
    }
    deadline->stop();
    // Checked before reading, so the part received of an oversized answer is not parsed.
    if (replyTooLarge) {
        showError(tr("Answer from server refused"),
                  tr("The answer is larger than %1 MB.").arg(WmsCapabilitiesParser::kMaxAnswerBytes / (1024 * 1024)));
        return;
    }
    // The HTTP status is not tested again: an error page with a body goes to the parser too, and
    // if it gives no layers its text is listed at the end.
    const QByteArray answer = finished->readAll();
    if (replyTimedOut || answer.isEmpty()) {
        setStatus(tr("Request failed."));
        listError->clear();
        // Dividing by 1000.0 keeps fractions: 30000 gives "30", 500 gives "0.5".
        listError->addItem(replyTimedOut ? tr("no answer in %1 s").arg(g_timeoutMs / 1000.0)
                                         : WmsUrl::redactedText(finished->errorString()));
        return;
    }
    setStatus(QStringLiteral(" "));
    // From here the old layers are gone, even if the answer turns out to hold none.
    wmsdef.layers.clear();
    layersTable->setRowCount(0);
    layersAddress = requestedAddress;
    const WmsCapabilities caps = WmsCapabilitiesParser::parse(answer, appstate.coordInfo.GetActiveEPSGCode());
    // An answer without a version leaves the current one in place.
    if (!caps.version.isEmpty())
        SetVersion(caps.version);
    wmsdef.maxWidth = caps.maxWidth;
    wmsdef.maxHeight = caps.maxHeight;
    for (const wmslayer& l : caps.layers)
        addLayer(l);
    // The rows are made from wmsdef.layers, not from the parsed list, so they match its indexes
    // whatever addLayer did with each layer.
    if (!wmsdef.layers.isEmpty()) {
        for (const wmslayer& l : std::as_const(wmsdef.layers))
            addLayerRow(l);
        return;
    }
    // The answer as text, in the encoding it names, up to its last line feed.
    QString text = QString::fromUtf8(answer.left(64 * 1024));
    // Searched in a lower-case copy, whose positions also hold in the original.
    const int at = answer.toLower().indexOf("encoding=");
    if (at >= 0) {
        // For encoding="UTF-8" with at = 0, the opening quote is found at 9 and the closing one,
        // searched from 11, at 15; the name is the 15 - 9 - 1 = 5 characters from 10. An encoding
        // unknown to the decoder leaves the UTF-8 reading above.
        const int open = answer.indexOf('"', at + 3);
        const int close = open >= 0 ? answer.indexOf('"', std::max(open + 1, at + 11)) : -1;
        if (open >= 0 && close > open) {
            QStringDecoder decoder(answer.mid(open + 1, close - open - 1).constData());
            if (decoder.isValid()) {
                // The cut at 64 KB can fall inside a multi-byte character; ending at a line feed
                // keeps half a character from the decoder.
                const QByteArray head = answer.left(64 * 1024);
                text = decoder.decode(head.left(head.lastIndexOf('\n') + 1));
            }
        }
    }
    if (!caps.error.isEmpty())
        qCDebug(lcWms).noquote() << "GetCapabilities answer: " + caps.error;
    showError(tr("Answer from server does not contain ANY LAYER"), WmsUrl::redactedText(text));
}

// The coordinate system follows the layer ticked last: ticking row 0 and then row 2 leaves that of
// row 2. Unticking changes nothing here, and the ticks themselves are read later, by
// ControlsToData.
void WMSSourceDialog::cellChanged(int row, int column)
{
    if (column != 0 || row < 0 || row >= wmsdef.layers.size())
        return;
    const QTableWidgetItem* item = layersTable->item(row, 0);
    if (!item || item->checkState() != Qt::Checked)
        return;
    wmsdef.srs = wmsdef.layers[row].srs;
    label_CRSValue->setText(wmsdef.srs.name);
}

// Rebuilds the history and the name list together, one entry each per step, so that their indexes
// agree.
void WMSSourceDialog::LoadWMSHistory()
{
    // Adding the first name to an empty list makes it current; without this flag the slot would
    // then overwrite wmsdef and the form.
    slotSuspended = true;
    history.clear();
    comboName->clear();
    QSettings settings = StartupFile::userSettings();
    const int n = settings.beginReadArray(QStringLiteral("WMSHistory"));
    for (int i = 0; i < n; ++i) {
        settings.setArrayIndex(i);
        wmssourcedef def;
        def.Read(settings);
        history.push_back(def);
        comboName->addItem(def.name);
    }
    settings.endArray();
    // No entry is current afterwards, and the name field is empty.
    comboName->setCurrentIndex(-1);
    slotSuspended = false;
}

void WMSSourceDialog::SaveWMSHistory()
{
    // Through the one writer, which never lets the file grow past what its reader takes: a
    // history too large to keep is said here and the file stays as it was.
    QString error;
    const bool saved = StartupFile::writeUserSettings(
        [this](QSettings& settings) {
            // Writing an array replaces only the indexes it writes: after going from five entries
            // to three, the fourth and fifth would stay in the file.
            settings.remove(QStringLiteral("WMSHistory"));
            settings.beginWriteArray(QStringLiteral("WMSHistory"), int(history.size()));
            for (int i = 0; i < int(history.size()); ++i) {
                settings.setArrayIndex(i);
                history[size_t(i)].Write(settings);
            }
            settings.endArray();
        },
        &error);
    if (!saved)
        setStatus(tr("The history was not saved: %1").arg(error));
}

// An entry of the same name is replaced in its place, so the list needs no change. A new one goes
// to the end, and the list is then rebuilt from the settings.
void WMSSourceDialog::on_pushButton_saveToHistory_clicked()
{
    ControlsToData();
    bool replaced = false;
    for (wmssourcedef& h : history)
        if (h.name == wmsdef.name) {
            h = wmsdef;
            replaced = true;
        }
    if (!replaced)
        history.push_back(wmsdef);
    SaveWMSHistory();
    if (!replaced) {
        LoadWMSHistory();
        // Raises on_comboName_currentIndexChanged, which puts the entry as read back into the
        // form, without layers.
        comboName->setCurrentIndex(comboName->count() - 1);
    }
}

void WMSSourceDialog::on_pushButton_deleteFromHistory_clicked()
{
    ControlsToData();
    // A copy, because moving the current entry below loads another definition into wmsdef.
    const QString name = wmsdef.name;
    // Entries without a name do not match.
    auto it = std::find_if(history.begin(), history.end(),
                           [&](const wmssourcedef& h) { return !h.name.isEmpty() && h.name == name; });
    if (it == history.end())
        return;
    for (int i = comboName->findText(name); i >= 0; i = comboName->findText(name)) {
        // Moves to the entry before (3 to 2, 1 to 0) while history still holds the deleted one, so
        // the slot it triggers finds the right definition under that index. Hence erase comes
        // after the loop.
        comboName->setCurrentIndex(i <= 1 ? 0 : i - 1);
        // Only the removal is silent: the index change it may cause must not load a definition.
        const QSignalBlocker quiet(comboName);
        comboName->removeItem(i);
    }
    history.erase(it);
    SaveWMSHistory();
}

// Loads the chosen definition but drops its layers, so they must be read from the server again.
void WMSSourceDialog::on_comboName_currentIndexChanged(int index)
{
    if (slotSuspended || index < 0 || index >= int(history.size()))
        return;
    wmsdef = history[size_t(index)];
    wmsdef.layers.clear();
    DataToControls();
}

// Each newly ticked row passes through cellChanged, so the lowest of them decides the coordinate
// system.
void WMSSourceDialog::on_invertSelection_clicked()
{
    for (int i = 0; i < layersTable->rowCount(); ++i)
        if (QTableWidgetItem* item = layersTable->item(i, 0))
            item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

// Leaves the coordinate system as it was, since cellChanged ignores unticked rows.
void WMSSourceDialog::on_selectNone_clicked()
{
    for (int i = 0; i < layersTable->rowCount(); ++i)
        if (QTableWidgetItem* item = layersTable->item(i, 0); item && item->checkState() == Qt::Checked)
            item->setCheckState(Qt::Unchecked);
}

// Works from top to bottom, so the coordinate system becomes that of the lowest row that was not
// yet ticked; if all were, it stays.
void WMSSourceDialog::on_selectAll_clicked()
{
    for (int i = 0; i < layersTable->rowCount(); ++i)
        if (QTableWidgetItem* item = layersTable->item(i, 0); item && item->checkState() != Qt::Checked)
            item->setCheckState(Qt::Checked);
}

// The position is relative to the table's viewport, not to the table with its headers, hence the
// mapping. The call waits until the menu closes and gives null when nothing was chosen.
void WMSSourceDialog::customMenuTableView(const QPoint& pos)
{
    QMenu menu(this);
    menu.addAction(tr("Invert selection"))->setData(0);
    menu.addAction(tr("Select none"))->setData(1);
    menu.addAction(tr("Select all"))->setData(2);
    const QAction* chosen = menu.exec(layersTable->viewport()->mapToGlobal(pos));
    if (!chosen)
        return;
    // The numbers are those given to the actions above and must change together with them.
    switch (chosen->data().toInt()) {
    case 0: on_invertSelection_clicked(); break;
    case 1: on_selectNone_clicked(); break;
    case 2: on_selectAll_clicked(); break;
    default: break;
    }
}
