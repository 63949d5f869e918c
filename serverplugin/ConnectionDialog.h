#pragma once
// The plug-in's connection dialog: the user names a connection, enters the server's
// address, port, user and password, reads the server's projects, picks one and sees its
// box; OK hands the connection to the provider, and only a connection that is logged in
// with the details the form shows now and is still open (a form emptied or changed since,
// or a server gone, is refused until "Read projects" logs in again). A history of named
// connections is kept in the settings store ("VexalServerConnectionsHistory"), its
// passwords in the secret store. The dialog takes answers only for the connection it asked
// for itself. GUI thread only.
#include "serverplugin/HistoryPasswords.h"

#include "Common/GeometryStructs.h"

#include <QDialog>
#include <QStringList>
#include <QTranslator>
#include <QVector>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QSettings;

struct sServerConnectionEntry {
    QString Name;
    QString Host;
    QString Port;
    QString User;
    QString Password;     // in memory; the history keeps it in the secret store
    QString ProjectId;
    SDoubleBBox ProjectBox = noBox();
    int OVIndex = 7;      // 7 or more: the plain project id names an unnamed connection
    QStringList LoadRanges;

    // Every field but LoadRanges.
    void copyFrom(const sServerConnectionEntry& o);
    // The box of a project whose range has not been read (not a usable box).
    static SDoubleBBox noBox();
    // The keys of one history element; "Pwd" is read only from histories of older versions.
    void read(QSettings& qs);
    void write(QSettings& qs) const;
};

class VexalServerConnectionDialog : public QDialog {
    Q_OBJECT
public:
    // passwords: the history's secret store (a keychain one when none is given).
    explicit VexalServerConnectionDialog(std::unique_ptr<IHistoryPasswords> passwords = nullptr,
                                         QWidget* parent = nullptr);
    ~VexalServerConnectionDialog() override;

    void loadTranslations(const QString& locale);
    // The connection the dialog asked the connection manager for: its answers are taken,
    // those of other connections ignored.
    void setPendingConnection(const QString& connectionId) { m_PendingConnectionId = connectionId; }
    QString connectionId() const { return m_ConnectionId; }
    // The information boxes; a test hands in its own.
    void setInformer(std::function<void(const QString& title, const QString& text)> inform)
    {
        m_Inform = std::move(inform);
    }
    const QVector<sServerConnectionEntry>& history() const { return m_History; }
    const sServerConnectionEntry& currentEntry() const { return m_Current; }

    void setVisible(bool visible) override;
    void done(int result) override;

    // 1 500 000.000: the integer digits in groups of three.
    static QString formatGroupedNumber(double value, int decimals);

signals:
    void publishUIExitStatus_New(QString connectionId, int status);
    void publishProjectBBoxRequest(QString);
    void publishProjectBBoxRequest_New(QString connectionId, QString projectId);
    void publishProjectOverviewRequest(QString connectionId, QString projectId);
    void publishProjectLoadsRequest(QString connectionId, QString projectId);
    void publishConnectionSettingsForPM_New(QString connectionId, QString host, QString port, QString user,
                                            QString password, QString projectId, QString connectionName,
                                            QString projectBox, int ovIndex);
    void publishConnectionSettingsForPM_LoadRanges(QString connectionId, QStringList loadRanges);
    void publishConnectionRequest(QString host, QString port, QString user, QString password, QString connectionName);

public slots:
    void getConnectionStatus(bool connected);
    void getProjectsList(QString connectionId, QStringList projects);
    void getSelectedItemBBox(SDoubleBBox box);
    void getSelectedItemBBox_New(QString connectionId, SDoubleBBox box);
    void getProjectOverviews(QString connectionId, QStringList overviews, int firstNonEmptyIndex);
    void getProjectLoads(QString connectionId, QStringList loadRanges);
    void setInfoLabel(QString text);
    void setConnectionHash(QString id);
    // The client lost the connection (the server went away): it no longer serves OK.
    void connectionClosed(QString connectionId);

private slots:
    void on_pushButton_saveToHistory_clicked();
    void on_pushButton_deleteFromHistory_clicked();
    void on_pbReadProjects_clicked();
    void on_pbFilter_clicked();
    void generateProjectBBoxRequest(QListWidgetItem* item);
    void filterProjectsList(QString pattern);
    void on_comboName_currentIndexChanged(int index);

private:
    void buildForm();
    void retranslate();
    void loadConnectionHistory();
    void writeConnectionHistory();
    void takeFormIntoEntry();
    void showEntryInForm();
    void connectNameBox(bool on);
    void connectItemClicks(bool on);
    void inform(const QString& text);
    bool ownsAnswer(const QString& connectionId) const;
    // Reads the port field (1 to 65535, the user's form taken) and writes it back plainly; a
    // field that holds no port is marked and the user told why: false.
    bool takePort();
    // Asks the provider to log in with the form's details.
    void requestLogin();
    // The form's address, port, user and password, in that order.
    QStringList formLogin() const;

    QComboBox* comboName = nullptr;
    QPushButton* pushButton_saveToHistory = nullptr;
    QPushButton* pushButton_deleteFromHistory = nullptr;
    QLineEdit* lE_AddressUrl = nullptr;
    QLineEdit* lE_AddressPort = nullptr;
    QLineEdit* lE_UserName = nullptr;
    QLineEdit* lE_Passwd = nullptr;
    QLabel* labelPlainPassword = nullptr;
    QPushButton* pbReadProjects = nullptr;
    QListWidget* listWidget = nullptr;
    QLineEdit* lineFilter = nullptr;
    QCheckBox* cb_requestDetailedRanges = nullptr;
    QPlainTextEdit* ptextEditProps = nullptr;
    QLabel* labelInfo = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
    QList<QLabel*> m_Labels;

    sServerConnectionEntry m_Current;
    QVector<sServerConnectionEntry> m_History;
    QTranslator m_Translator;
    QTranslator m_QtTranslator;
    QString m_ConnectionId;
    QString m_PendingConnectionId;
    QStringList m_RequestedLogin;   // the details of the last login asked for
    QStringList m_ConnectedLogin;   // those m_ConnectionId was logged in with
    std::unique_ptr<IHistoryPasswords> m_Passwords;
    std::function<void(const QString&, const QString&)> m_Inform;
};
