#include "Main/WindowUnsavedRecord.h"

#include "Main/MainWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>

WindowUnsavedRecord::WindowUnsavedRecord(MainWindow& window, ProjectManagerWidget& panel)
{
    UnsavedWorkRecord& record = UnsavedWorkRecord::ofThisViewer();
    if (!record.begun()) // a window made without the program's start (a test's)
        record.begin(appstate.getUserHomeDirPath());
    const QStringList lost = record.takeLost();
    appstate.project.setWorkListener([this] { refresh(); });
    QObject::connect(&panel, &ProjectManagerWidget::markerAdded, &m_context, [this] { refresh(); });
    if (lost.isEmpty())
        return;
    // Said once the window is up, in a box and in the message list.
    const QString text = lost.join(QLatin1Char('\n'));
    QMetaObject::invokeMethod(
        &m_context,
        [&window, text] {
            window.showMessage(MessageKind::Warning,
                               QCoreApplication::translate("MainWindow", "Changes lost when the viewer ended"), text);
        },
        Qt::QueuedConnection);
}

WindowUnsavedRecord::~WindowUnsavedRecord()
{
    appstate.project.setWorkListener(nullptr);
    // What the window held leaves with it (it asked before it closed).
    UnsavedWorkRecord::ofThisViewer().hold(UnsavedWork());
}

void WindowUnsavedRecord::refresh()
{
    UnsavedWorkRecord::ofThisViewer().hold(appstate.project.unsavedWork(DiscardingAction::Exit));
}
