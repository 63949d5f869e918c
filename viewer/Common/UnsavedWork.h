#pragma once
// The user's work that no file keeps yet and that an action would throw away, and the one
// question asked before it goes: class edits not written back to their clouds, markers
// changed since the project (or their marker file) last held them, renamed marker groups,
// sheet items, WMS sources added or changed, exports still running, or a file a save would
// replace. The project panel
// and the sheet report it, the project model (Settings/ProjectModel) says what each action
// would take and asks; every action that discards work goes through it, and a save dialog
// below them asks its replacement question in the same words. GUI thread only.
#include <QString>
#include <QStringList>

#include <optional>

enum class DiscardingAction {
    OpenProject,     // File > Open project: every cloud and marker of this project goes
    OpenDropped,     // a project file dropped on the window: the same
    NewProject,      // File > New project (the project data cleared)
    Exit,            // the window closes: the project file keeps no marker placed since its save
    RemoveCloud,     // one cloud leaves the project: its class edits go
    RemoveAllClouds, // every cloud leaves the project
    DeleteAllMarkers,
    RemoveMarkers,    // a marker file's node or a group leaves with its markers (name: the file, empty for none)
    DeleteSheetItems, // the sheet's items are deleted
    RemoveWmsSource,  // one WMS source leaves the project (name: the source)
    RemoveAllWmsSources,
    RemoveAllDownloads,      // every server download leaves the project (its parts: the edited ones)
    RemoveAllRasters,        // every raster leaves the project
    RemoveServerConnection,  // one server connection leaves the project (name: the connection)
    RemoveServerConnections, // every server connection leaves the project
    ClearCache,              // every file of the cache folder is deleted
    LoadClassTable,   // a class table file (.cls) replaces the one being edited
    RemoveRows,       // several removals at once (a selection of rows of any kinds), asked as one
    ReplaceFile,     // a save would replace an existing file the dialog did not ask about
};

struct DiscardQuestion {
    QString title;
    QString text;
    bool defaultYes = false;
};

struct UnsavedWork {
    QStringList editedClouds;       // class edits not written back, by source file
    QStringList changedMarkerFiles; // marker files whose markers changed; the project does not hold it yet
    bool ownMarkersChanged = false; // markers of no file changed (placed, renamed, deleted) since the project held them
    QStringList renamedGroups;      // "old → new", since the project held the markers
    bool sheetItemsChanged = false; // items drawn on the sheet, moved or deleted since the project held them
    QStringList changedWmsSources;  // WMS sources added or changed since the project held them, by name
    QStringList addedConnections;   // server connections made since the project held them, by name
    QStringList changedParts;       // parts the project file holds whole, changed since ("Cross sections ...")
    bool classTableEdited = false;  // the class table's names and colours edited, neither applied nor saved
    int exportsRunning = 0;         // stopped, their files not written, when the window closes
    QString replacedFile;           // the existing file a save replaces
    QString replacedRole;           // what that file is to the project ("a point cloud"), empty when it lists none

    bool isEmpty() const;
    // The work `other` holds is held here too (each item named once).
    void add(const UnsavedWork& other);
    // One sentence for each kind of work that would be lost, naming its items.
    QStringList said() const;
    // The question `action` asks: the work named, then what the action asks, No the default;
    // without such work the action's plain question with its own default (Exit: Yes), or
    // none at all. `projectHasData`: the project panel holds any item (New project and a
    // dropped project ask nothing of an empty one).
    std::optional<DiscardQuestion> question(DiscardingAction action, bool projectHasData) const;
};
