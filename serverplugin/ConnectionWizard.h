#pragma once
// A step-by-step way to reach the data server: connect (page 1), look at the server's
// projects and their boxes (page 2), set the download area and fit a view to it (page 3),
// pick the projects to download (page 4) and the overview level (page 5). It only publishes
// what the user chose; the plug-in's settings page wires it to the client. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QMap>
#include <QStringList>
#include <QWizard>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class VexalPP_VexalServer_ConnectionWizard : public QWizard {
    Q_OBJECT
public:
    enum PageId { ConnectionPage = 1, ProjectsPage = 2, AreaPage = 3, DownloadListPage = 4, OverviewPage = 5 };

    explicit VexalPP_VexalServer_ConnectionWizard(QWidget* parent = nullptr);

    bool isConnected() const { return m_Connected; }
    SDoubleRect downloadRect() const { return m_DownloadRect; }
    SDoubleRect projectRect() const { return m_ProjectRect; }
    QStringList projectsForDownload() const { return m_ProjectsForDownload; }

signals:
    void publishConnectionSettings(QString, QString, QString, QString);
    void publishDisconnectRequest();
    void publishProjectListRequest(bool);
    void publishProjectBBoxRequest(QString);
    void publishDefineDownloadAreaRequest(bool, int);
    void publishDownloadDetailsToMainGUI(QStringList, int);
    void publishFitProjectAreaRequest(SDoubleBBox a_BoundBox, int viewId);

public slots:
    void getProjectsList(QStringList);
    void getProjectBoundboxDefinition(SDoubleBBox);
    void getConnectionStatus(bool);
    void getConnectionPageLock(bool);
    void getConnectionPageProgressUpdate(int);
    void getSelectedItemBBox(SDoubleBBox);
    void getDownloadProjectsList(QStringList);
    void setModalState(bool);
    void setViewList(QMap<int, QString>);

private slots:
    void getPublishConnectionRequest();
    void getPageChangeInfo(int);
    void generateProjectBBoxRequest(QListWidgetItem*);
    void getSelectedItemsCount();
    void getManualInputBBoxUpdate(bool);
    void getpublishGetDownloadAreaRequest();
    void collectProjectsForDownload(QListWidgetItem*);
    void fitProjectAreRequest();

private:
    void buildConnectionPage();
    void buildProjectsPage();
    void buildAreaPage();
    void buildDownloadListPage();
    void buildOverviewPage();
    static void fillCheckList(QListWidget& list, const QStringList& names);

    QLineEdit* m_Server = nullptr;
    QLineEdit* m_Port = nullptr;
    QLineEdit* m_User = nullptr;
    QLineEdit* m_Password = nullptr;
    QPushButton* m_ConnectButton = nullptr;
    QLabel* m_StatusLabel = nullptr;
    QLabel* m_ProgressLabel = nullptr;
    QProgressBar* m_Progress = nullptr;
    QListWidget* m_ProjectList = nullptr;
    QPlainTextEdit* m_ProjectText = nullptr;
    QCheckBox* m_ManualArea = nullptr;
    QLineEdit* m_AreaXMin = nullptr;
    QLineEdit* m_AreaYMin = nullptr;
    QLineEdit* m_AreaXMax = nullptr;
    QLineEdit* m_AreaYMax = nullptr;
    QPushButton* m_DefineAreaButton = nullptr;
    QComboBox* m_ViewBox = nullptr;
    QPushButton* m_FitButton = nullptr;
    QListWidget* m_DownloadList = nullptr;
    QButtonGroup* m_Levels = nullptr;

    QMetaObject::Connection m_ConnectClick;   // exactly one: connect or disconnect
    QList<QMetaObject::Connection> m_ProjectListLinks;
    QList<QMetaObject::Connection> m_DownloadListLinks;

    bool m_Connected = false;
    SDoubleRect m_DownloadRect;
    SDoubleRect m_ProjectRect;   // of the last project box received
    QStringList m_ProjectsForDownload;
    QMap<int, QString> m_Views;   // view id -> view name
};
