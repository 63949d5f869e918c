#pragma once
// The window's part of this viewer's record (Settings/UnsavedWorkRecord): the work it holds
// that no file keeps, kept in step with the project: rewritten when the markers change and when a row of the
// project becomes or stops being edited, or the project is kept or cleared. Made once the
// project panel exists; what a viewer killed before this one lost is said once the window runs.
// GUI thread only.
#include "Settings/UnsavedWorkRecord.h"

#include <QObject>

class MainWindow;
class ProjectManagerWidget;

class WindowUnsavedRecord {
public:
    WindowUnsavedRecord(MainWindow& window, ProjectManagerWidget& panel);
    ~WindowUnsavedRecord();
    WindowUnsavedRecord(const WindowUnsavedRecord&) = delete;
    WindowUnsavedRecord& operator=(const WindowUnsavedRecord&) = delete;

    // Records the work the project holds now.
    void refresh();

private:
    QObject m_context; // the connections end with the record, whatever outlives it
};
