#include "Main/WindowUnsavedRecord.h"

#include "Main/MainWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Settings/ViewerState.h"

#include <QCoreApplication>

WindowUnsavedRecord::WindowUnsavedRecord(MainWindow& window, ProjectManagerWidget& panel)
{
    const QStringList lost = m_record.begin(appstate.getUserHomeDirPath());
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
}

void WindowUnsavedRecord::refresh()
{
    m_record.hold(appstate.project.unsavedWork(DiscardingAction::Exit));
}
