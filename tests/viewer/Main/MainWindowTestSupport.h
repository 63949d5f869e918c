#pragma once
// The main window over a recording drawing widget, with scripted boxes and dialogs and the
// configuration files in a temporary directory, for the offscreen tests of the window.
#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowEditor.h"
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"

#include "RecordingRenderingEngine.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QMutex>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>

// Answers the questions from a script (No when it runs out) and records every box and
// dialog; a dialog is handed to `onExec` instead of being shown.
class ScriptedDialogs : public IMainWindowDialogs {
public:
    bool question(QWidget*, const QString& title, const QString& text, bool defaultYes) override
    {
        questions << title + "|" + text + (defaultYes ? "|Yes" : "|No");
        return !answers.isEmpty() && answers.takeFirst();
    }
    void message(QWidget*, MessageKind kind, const QString& title, const QString& text) override
    {
        messages << QStringLiteral("%1|%2|%3").arg(int(kind)).arg(title, text);
    }
    bool ask(QWidget*, MessageKind kind, const QString& text, const QString& informativeText,
             bool defaultYes) override
    {
        questions << QStringLiteral("%1|%2|%3").arg(int(kind)).arg(text, informativeText) + (defaultYes ? "|Yes" : "|No");
        return !answers.isEmpty() && answers.takeFirst();
    }
    void tell(QWidget*, MessageKind kind, const QString& text, const QString& informativeText) override
    {
        messages << QStringLiteral("%1|%2|%3").arg(int(kind)).arg(text, informativeText);
    }
    // The dialog's result is the next of `results` (Rejected when they run out).
    int exec(QDialog& dialog) override
    {
        ran << QString::fromLatin1(dialog.metaObject()->className());
        if (onExec)
            onExec(dialog);
        return results.isEmpty() ? int(QDialog::Rejected) : results.takeFirst();
    }

    QList<bool> answers;
    QList<int> results;
    QStringList questions;
    QStringList messages;
    QStringList ran;
    std::function<void(QDialog&)> onExec;
};

// An editor with pending class edits of one cloud the project lists until they are
// discarded. As the real editor does, it keeps the cloud's project row Edited while it holds
// them.
class EditedEditor : public NoWindowEditor {
public:
    static constexpr char kCloud[] = "/survey/edited.las";
    EditedEditor()
    {
        appstate.project.listRow(ProjectRowKind::Cloud, kCloud, ProjectRowState::Read);
        appstate.project.setEdited(ProjectRowKind::Cloud, kCloud, true);
    }
    bool hasUncommittedEdits(const QString&) override { return edited; }
    void discardEdits(const QString& fileName) override
    {
        discarded << fileName;
        edited = false;
        appstate.project.setEdited(ProjectRowKind::Cloud, kCloud, false);
    }
    bool edited = true;
    QStringList discarded;
};

// The panel's dialogs of an unattended run, but for the files a test chooses to open and the
// names it gives a marker renamed (each taken once; cancelled when none is left).
class ScriptedPanelDialogs : public UnattendedDialogs {
public:
    QStringList getOpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& directory) override
    {
        if (openFiles.isEmpty())
            return UnattendedDialogs::getOpenFileNames(parent, title, filter, directory);
        return {openFiles.takeFirst()};
    }
    std::optional<QString> askMarkerName(QWidget*, const QString&) override
    {
        if (markerNames.isEmpty())
            return std::nullopt;
        return markerNames.takeFirst();
    }
    // The name typed in the markers' save dialog, its first filter (KML) left chosen.
    std::optional<QString> getSaveFileName(QWidget*, const QString&, QString&) override
    {
        if (saveFiles.isEmpty())
            return std::nullopt;
        return saveFiles.takeFirst();
    }

    QStringList openFiles;
    QStringList markerNames;
    QStringList saveFiles;
};

class RecordingEngineWidget : public QWidget, public RecordingRenderingEngine {
public:
    using QWidget::QWidget;
};

struct WindowStage {
    // keepSettings: the window state saved by the window before (a second start).
    // serverPlugin: the server plug-in to load; by default one that does not exist, so that
    // no test reaches a server unless it asks. boxes: the window's boxes in place of the
    // scripted ones (the real ones, for a test of what they show).
    explicit WindowStage(bool keepSettings = false, const QString& serverPlugin = QString(),
                         IMainWindowDialogs* boxes = nullptr)
    {
        if (!keepSettings)
            QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Vexal Viewer")).clear();
        savedConfig = appstate.config_file;
        // A project read by the window sets these (a project without their group gives zeros):
        // the next test's window starts from what this one found.
        savedSections = appstate.crossSectionSettings;
        savedAppDir = appstate.getApplicationDirPath();
        savedHome = appstate.getUserHomeDirPath();
        appstate.config_file = dir.filePath("viewer.cfg");
        appstate.setApplicationDirPath(QCoreApplication::applicationDirPath());
        // The user's folder as start-up leaves it: the shipped sets and colour schemes.
        appstate.setUserHomeDirPath(dir.filePath("home"));
        MainWindowSetup setup;
        setup.dialogs = boxes ? boxes : &dialogs;
        setup.panelDialogs = &panelDialogs;
        setup.capacities = SceneCapacities{1000, 1000, 1000, 1000};
        setup.serverPlugin = serverPlugin.isEmpty() ? dir.filePath("no-server-plugin") : serverPlugin;
        setup.engineFactory = [](QWidget* parent, IFrameRenderer&, bool) {
            auto* engine = new RecordingEngineWidget(parent);
            return RenderingEngineWidget{engine, engine, [](IFrameRenderer*) {}};
        };
        window = std::make_unique<MainWindow>(setup);
        window->initializeConnections();
    }
    ~WindowStage()
    {
        window.reset();
        appstate.config_file = savedConfig;
        appstate.crossSectionSettings = savedSections;
        appstate.setApplicationDirPath(savedAppDir);
        if (!savedHome.isEmpty())
            appstate.setUserHomeDirPath(savedHome);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    ScriptedPanelDialogs panelDialogs;
    std::unique_ptr<MainWindow> window;
    QString savedConfig;
    CrossSectionSettings savedSections;
    QString savedAppDir;
    QString savedHome;
};

// The debug output while it lives (the status line shows texts shortened), from every
// thread.
class DebugLines {
public:
    DebugLines()
    {
        QMutexLocker lock(&mutex());
        store().clear();
        m_previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& msg) {
            QMutexLocker lock(&mutex());
            store() << msg;
        });
    }
    ~DebugLines() { qInstallMessageHandler(m_previous); }
    static QStringList lines()
    {
        QMutexLocker lock(&mutex());
        return store();
    }

private:
    static QStringList& store()
    {
        static QStringList l;
        return l;
    }
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    QtMessageHandler m_previous;
};
