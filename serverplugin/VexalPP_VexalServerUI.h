/*
 * A QWidget that stands between the user and the download client and reaches the client only
 * through Qt signals and slots. Choices leave as signals, reports come back through the public
 * slots, and no client type is named here, so whoever creates the page has to connect both
 * directions. The flag for a running download and the box of the project are held in the page
 * itself.
 */
#pragma once
// The plug-in's settings page: the connection wizard, the projects to download, the
// download area (typed, or the whole box of a project), the overview level, the destination
// folder, and the progress of a download. It publishes the user's choices and shows what the
// client reports; the folder chooser goes through a replaceable seam. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>

// Declaring these names is enough because the class holds only pointers to them; code that calls
// their methods needs the full headers.
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTabWidget;
class VexalPP_VexalServer_ConnectionWizard;

class VexalPP_VexalServerUI : public QWidget {
    Q_OBJECT
public:
    // Asks for a directory; an empty answer when the user cancels.
    using FolderChooser = std::function<QString(QWidget* parent, const QString& title)>;

    explicit VexalPP_VexalServerUI(QWidget* parent = nullptr);

    // Const covers the page alone: the caller gets a wizard it can change.
    VexalPP_VexalServer_ConnectionWizard* wizard() const { return m_Wizard; }
    // Replaces the chooser held so far, which lets a caller answer without opening a dialog. The
    // argument is taken by value and moved, so captured state is not copied twice.
    void setFolderChooser(FolderChooser chooser) { m_ChooseFolder = std::move(chooser); }
    bool isProcessing() const { return m_Processing; }

signals:
    void publishConnectionSettings(QString, QString, QString, QString);
    void publishDisconnectFromServerRequest();
    void publishProjectChanged(int, QString);
    void publishGetProjectsListInSelectedArea(SDoubleRect);
    void publishStartDownloadRequest(SDoubleRect, bool);
    void publishStopDownloadRequest();
    void publishTargetDownloadDir(QString);
    // Unlike publishStartDownloadRequest, which carries a rectangle and a flag, this one carries a
    // list of strings and a number; a receiver connected to one does not hear the other.
    void publishStartDownloadRequest_New(QStringList, int);
    void rePublishConnectionPageLock(bool);
    void rePublishProjectsCollectInfoProgress(int);
    void rePublishProjectListRequest(bool);
    void rePublishProjectBBoxRequest(QString);
    void rePublishProjectBBoxDefinition(SDoubleBBox);
    void rePublishDefineDownloadAreaRequest(bool, int);
    void rePublishDownloadProjectList(QStringList);
    void rePublishFitProjectAreaRequest(SDoubleBBox, int);
    void publishViewsList(QMap<int, QString>);

public slots:
    void getProjectsListForDownload(QStringList);
    void getProjectBoundboxDefinition(SDoubleBBox);
    void getDownloadStatusMessage(QString);
    void getDownloadProgress(quint32);
    void getCurrentFileDownloadStatus(QString, quint32);
    void getProjectsAnalyzisProgress(quint32);
    // Overloaded with the rectangle form below, so a connect by member pointer must choose one,
    // for example with qOverload<QString>.
    void getDownloadAreaDefinition(QString);
    void getDownloadAreaDefinition(SDoubleRect);
    void getWizardModalState(bool);
    void getViewList(QMap<int, QString>);
    void getConnectionSettingsRequest();
    // A slot, although its prefix is one the signals use; publishProjectChanged is the signal, and
    // it carries a string besides the number.
    void publishProjectChage(int);
    void publishProjectListRequest();
    void getConnectionStatusUpdate(bool);
    void setEntireProjectBBoxAsDownloadArea();
    void publishStartProcessingTrigger();
    void getDownloadDirPath();
    void generateInitialState();
    void getGUISettings(QStringList, int);

private:
    void buildForm();
    void wireWizard();

    VexalPP_VexalServer_ConnectionWizard* m_Wizard = nullptr;
    QTabWidget* m_Tabs = nullptr;
    QPushButton* m_WizardButton = nullptr;
    QListWidget* m_ProjectList = nullptr;
    QPlainTextEdit* m_AreaText = nullptr;
    QCheckBox* m_WholeBox = nullptr;
    QPushButton* m_AreaButton = nullptr;
    QLineEdit* m_Destination = nullptr;
    QPushButton* m_FolderButton = nullptr;
    QPushButton* m_StartButton = nullptr;
    QButtonGroup* m_Levels = nullptr;
    QPlainTextEdit* m_Details = nullptr;
    QLabel* m_StatusLabel = nullptr;
    QLabel* m_FileLabel = nullptr;
    QProgressBar* m_AnalysisProgress = nullptr;
    QProgressBar* m_FileProgress = nullptr;
    QProgressBar* m_TotalProgress = nullptr;
    QProgressBar* m_BusyIndicator = nullptr;

    // A std::function without a target throws std::bad_function_call when called, so one has to be
    // set before the first use.
    FolderChooser m_ChooseFolder;
    SDoubleBBox m_ProjectBox;
    bool m_Processing = false;
};
