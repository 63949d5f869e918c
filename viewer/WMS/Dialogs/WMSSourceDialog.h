#pragma once
// The dialog in which the user defines a WMS source: a name, the service URL, the layers to
// show (read from the server's capabilities) and the axis-order flag, with a history of
// definitions under their names in the user's settings ("WMSHistory"). "Read layers" asks
// the server; only the latest answer is read, an earlier request still running is aborted,
// and closing aborts what runs. Answers are bounded in size and time, and redirects go only
// where the one rule of WMS redirects lets them (WmsRedirect.h), the server typed here
// counting as accepted; a refused one is said in the status line, whole. The layer table
// shows the layers of the address read last (or of the source edited): "Read layers" for
// another address empties it at once, so a failed read leaves none. A password in the URL
// goes to the secret store: the definition, the project and the history keep the URL
// without it. GUI thread only.
#include "Settings/WmsSourceDef.h"

#include <QDialog>
#include <QPointer>
#include <QUrl>
#include <QStyledItemDelegate>

#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTableWidget;
class QTimer;

// Draws and toggles the centred check boxes of the layer table.
class ItemDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
};

class WMSSourceDialog : public QDialog {
    Q_OBJECT
public:
    explicit WMSSourceDialog(QWidget* parent = nullptr);
    ~WMSSourceDialog() override;

    wmssourcedef GetData();
    void SetData(const wmssourcedef& def);
    void SetVersion(const QString& version) { wmsdef.version = version; }
    void addLayer(const wmslayer& layer) { wmsdef.layers.append(layer); }

    // How long an answer may take, in milliseconds (tests shorten it).
    static void setTimeoutMs(int ms);

public slots:
    void selectWMSlayers();
    void selectLayersFinished();
    void cellChanged(int row, int column);
    void on_pushButton_saveToHistory_clicked();
    void on_pushButton_deleteFromHistory_clicked();
    void on_comboName_currentIndexChanged(int index);
    void on_invertSelection_clicked();
    void on_selectNone_clicked();
    void on_selectAll_clicked();
    void customMenuTableView(const QPoint& pos);

private:
    void buildForm();
    void LoadWMSHistory();
    void SaveWMSHistory();
    void DataToControls();
    void ControlsToData();
    void addLayerRow(const wmslayer& layer);
    void showError(const QString& first, const QString& second);
    // The status line, whole in its tool tip as well.
    void setStatus(const QString& text);
    void abortRequest();
    // Sends the GetCapabilities request, or its redirect, as the latest request.
    void sendCapabilities(const QUrl& url);

    wmssourcedef wmsdef;
    std::vector<wmssourcedef> history;
    QNetworkAccessManager* manager = nullptr;
    QPointer<QNetworkReply> reply;
    QTimer* deadline = nullptr;
    bool replyTooLarge = false;
    bool replyTimedOut = false;
    QString typedServerUrl; // the latest request's URL as typed: its server may be asked
    // The address (as typed, without its password) whose answer, or whose source, the layer
    // table shows, and that of the latest request: the table never shows one server's
    // layers under another's address.
    QString layersAddress;
    QString requestedAddress;
    int redirectsFollowed = 0; // of the latest request
    bool slotSuspended = false;

public:
    // The form's controls, by their object names.
    QComboBox* comboName = nullptr;
    QPushButton* pushButton_saveToHistory = nullptr;
    QPushButton* pushButton_deleteFromHistory = nullptr;
    QLineEdit* lineEdit_2 = nullptr;
    QPushButton* pushButton = nullptr;
    QTableWidget* layersTable = nullptr;
    QLabel* label_CRSValue = nullptr;
    QLabel* labelStatus = nullptr;
    QCheckBox* cbReverseXY = nullptr;
    QListWidget* listError = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
