#pragma once
// What the main window asks of the point editor (class edits with their undo stacks, the
// editing tool bars and the classification settings dock). The editing subsystem's editor
// is handed in through an adapter; until then NoWindowEditor stands in: no edits, empty
// tool bars, no dock. GUI thread only.
#include <QString>
#include <QStringList>

class QDockWidget;
class QKeyEvent;
class QToolBar;

class IWindowEditor {
public:
    virtual ~IWindowEditor() = default;

    // Class edits of that source file not yet written to it; an empty name means any file.
    virtual bool hasUncommittedEdits(const QString& fileName) = 0;
    // How many points' classes a cloud's edits not yet written to its file change (0 without any).
    virtual int uncommittedEditPoints(const QString& fileName) = 0;
    // Drops the pending edits and their undo history of that file (empty: of every file).
    virtual void discardEdits(const QString& fileName) = 0;
    // Writes the pending edits into the source file.
    virtual void saveEdits(const QString& fileName) = 0;
    virtual void fillEditorToolBar(QToolBar& toolBar) = 0;
    virtual void fillPointsInfoToolBar(QToolBar& toolBar) = 0;
    // The classification settings dock; null when there is none.
    virtual QDockWidget* classificationDock() = 0;
    // The classification dock's choices kept for the next run (the window closing).
    virtual void keepChoices() = 0;
    virtual void keyPressEvent(QKeyEvent* event) = 0;
    virtual void keyReleaseEvent(QKeyEvent* event) = 0;
};

class NoWindowEditor : public IWindowEditor {
public:
    bool hasUncommittedEdits(const QString&) override { return false; }
    int uncommittedEditPoints(const QString&) override { return 0; }
    void discardEdits(const QString&) override {}
    void saveEdits(const QString&) override {}
    void fillEditorToolBar(QToolBar&) override {}
    void fillPointsInfoToolBar(QToolBar&) override {}
    QDockWidget* classificationDock() override { return nullptr; }
    void keepChoices() override {}
    void keyPressEvent(QKeyEvent*) override {}
    void keyReleaseEvent(QKeyEvent*) override {}
};
