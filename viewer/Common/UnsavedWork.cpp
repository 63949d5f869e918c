/*
 * Decides whether an action that discards work must be confirmed first, and builds the title and
 * text of that confirmation. The state is a record of unsaved work: lists of names, flags, a count
 * of running exports and a file about to be replaced. Records from several sources are merged with
 * add(), then question() is asked for one action. If anything would be lost, it puts the sentences
 * of said() before the action's own closing question; if not, it falls back to the action's plain
 * question or to none. Nothing is shown or saved here: the caller gets a value and acts on it.
 */
#include "Common/UnsavedWork.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace {

// The context string must stay the same as in the QT_TRANSLATE_NOOP marks below, or the marked
// texts are not found in the translation. With the default of -1 a "%n" in the text is left alone;
// a count of 0 or more replaces it and picks the plural form.
QString tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("UnsavedWork", text, nullptr, n);
}

// For lists of file paths only; lists of plain names are joined directly in said(). An empty list
// gives an empty string, which would leave a gap in the sentence, so callers test the list first.
QString names(const QStringList& paths)
{
    QStringList shown;
    for (const QString& path : paths)
        shown << QDir::toNativeSeparators(path);
    return shown.join(QStringLiteral(", "));
}

// The texts are kept untranslated, as pointers to string literals, and pass through tr() only in
// question(). That way the language in use when the question is put decides, and the struct owns
// nothing.
struct ActionTexts {
    const char* title;
    const char* plain;  // asked when nothing would be lost; null: nothing is asked then
    // Goes with `plain` alone: the question about lost work passes false whatever stands here.
    // Only Exit sets it.
    bool plainDefaultYes;
    const char* ask;    // asked after the work that would be lost
};

// A null `plain` means the action goes ahead unasked when nothing would be lost; `ask` is still
// needed, since any action can meet unsaved work. The order of the four values is that of
// ActionTexts, so a new case must keep it.
ActionTexts textsOf(DiscardingAction action)
{
    switch (action) {
    case DiscardingAction::OpenProject:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to open the project without update?")};
    case DiscardingAction::OpenDropped:
        return {"Vexal Viewer",
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to open a new project?\nCurrent configuration will not be saved."),
                false, QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to open the project without update?")};
    case DiscardingAction::NewProject:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"),
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to remove all data from Project Manager tree ?"), false,
                QT_TRANSLATE_NOOP("UnsavedWork",
                                  "Do you want to remove all data from Project Manager tree without update?")};
    case DiscardingAction::Exit:
        return {"Vexal Viewer", QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to exit application?"), true,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to exit application without update?")};
    case DiscardingAction::RemoveCloud:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Warning"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to remove it without update?")};
    case DiscardingAction::RemoveAllClouds:
        return {"", QT_TRANSLATE_NOOP("UnsavedWork", "Delete all point clouds?"), false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all point clouds without update?")};
    case DiscardingAction::DeleteAllMarkers:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Project Manager"), QT_TRANSLATE_NOOP("UnsavedWork", "Delete all Markers?"),
                false, QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all markers without update?")};
    case DiscardingAction::RemoveMarkers:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete them without update?")};
    case DiscardingAction::DeleteSheetItems:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all items of the sheet without update?")};
    case DiscardingAction::RemoveWmsSource:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Project Manager"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to remove it without update?")};
    case DiscardingAction::RemoveAllWmsSources:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Project Manager"), QT_TRANSLATE_NOOP("UnsavedWork", "Delete all WMS?"),
                false, QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all WMS sources without update?")};
    case DiscardingAction::RemoveAllDownloads:
        return {"", QT_TRANSLATE_NOOP("UnsavedWork", "Delete all downloaded point clouds?"), false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all downloaded point clouds without update?")};
    case DiscardingAction::RemoveAllRasters:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Project Manager"), QT_TRANSLATE_NOOP("UnsavedWork", "Delete all raster data?"),
                false, QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all raster data without update?")};
    case DiscardingAction::RemoveServerConnection:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Project Manager"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to remove it without update?")};
    case DiscardingAction::RemoveServerConnections:
        return {"", QT_TRANSLATE_NOOP("UnsavedWork", "Delete all server connections?"), false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete all server connections without update?")};
    case DiscardingAction::ClearCache:
        return {"", QT_TRANSLATE_NOOP("UnsavedWork", "Please confirm deleting ALL files from point cloud's cache directory."),
                false, QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to delete ALL files from point cloud's cache directory without update?")};
    case DiscardingAction::LoadClassTable:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to load the class table without update?")};
    case DiscardingAction::RemoveRows:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to remove them without update?")};
    // "It" is the file named by the first line of said(), so the question makes sense only when
    // replacedFile is set.
    case DiscardingAction::ReplaceFile:
        return {QT_TRANSLATE_NOOP("UnsavedWork", "Confirmation"), nullptr, false,
                QT_TRANSLATE_NOOP("UnsavedWork", "Do you want to replace it?")};
    }
    // Reached only by a value without a case above: no plain question, and an empty closing line
    // after the list of lost work.
    return {"", nullptr, false, ""};
}

} // namespace

// A new kind of unsaved work has to be added here as well as in add() and said(): left out here,
// it would be discarded without its warning. replacedRole is not tested because it only describes
// replacedFile.
bool UnsavedWork::isEmpty() const
{
    return editedClouds.isEmpty() && changedMarkerFiles.isEmpty() && !ownMarkersChanged && renamedGroups.isEmpty()
        && !sheetItemsChanged && changedWmsSources.isEmpty() && addedConnections.isEmpty() && changedParts.isEmpty() && !classTableEdited && exportsRunning == 0 && replacedFile.isEmpty();
}

// Merging the same record twice changes nothing: lists take only items they lack, flags are or-ed,
// and the export count is the larger one (2 and 3 give 3, not 5).
void UnsavedWork::add(const UnsavedWork& other)
{
    // Keeps the order in which items first came: "a, b" joined with "b, c" gives "a, b, c".
    const auto join = [](QStringList& into, const QStringList& more) {
        for (const QString& item : more)
            if (!into.contains(item))
                into << item;
    };
    join(editedClouds, other.editedClouds);
    join(changedMarkerFiles, other.changedMarkerFiles);
    ownMarkersChanged = ownMarkersChanged || other.ownMarkersChanged;
    join(renamedGroups, other.renamedGroups);
    sheetItemsChanged = sheetItemsChanged || other.sheetItemsChanged;
    join(changedWmsSources, other.changedWmsSources);
    join(addedConnections, other.addedConnections);
    join(changedParts, other.changedParts);
    classTableEdited = classTableEdited || other.classTableEdited;
    exportsRunning = std::max(exportsRunning, other.exportsRunning); // the same exports, counted once
    // The file and its role move together and the first file wins; taking them separately could
    // describe one file by the role of another.
    if (replacedFile.isEmpty()) {
        replacedFile = other.replacedFile;
        replacedRole = other.replacedRole;
    }
}

// One sentence for each kind of loss, in a fixed order with the replaced file first; an empty
// record gives an empty list.
QStringList UnsavedWork::said() const
{
    QStringList lines;
    // Both values go into a single arg() call, so a "%2" inside the path is not taken for the
    // second placeholder.
    if (!replacedFile.isEmpty() && !replacedRole.isEmpty())
        lines << tr("%1 is %2 of this project: saving replaces its data.")
                     .arg(QDir::toNativeSeparators(replacedFile), replacedRole);
    else if (!replacedFile.isEmpty())
        lines << tr("%1 already exists: saving replaces it.").arg(QDir::toNativeSeparators(replacedFile));
    if (!editedClouds.isEmpty())
        lines << tr("Point clouds has been modified: the class edits of %1 are not saved to the file.")
                     .arg(names(editedClouds));
    if (!changedMarkerFiles.isEmpty())
        lines << tr("Markers of %1 have been changed and the project does not keep the change yet (File > Save "
                    "project keeps it).")
                     .arg(names(changedMarkerFiles));
    if (ownMarkersChanged)
        lines << tr("Markers placed, renamed or deleted outside marker files are kept by no project yet (File > "
                    "Save project keeps them).");
    if (!renamedGroups.isEmpty())
        lines << tr("Marker groups renamed (%1) are kept by no project yet (File > Save project keeps them).")
                     .arg(renamedGroups.join(QStringLiteral(", ")));
    if (sheetItemsChanged)
        lines << tr("Items of the sheet (lengths, lines, texts) drawn, moved or deleted are kept by no project yet "
                    "(File > Save project keeps them).");
    if (!changedWmsSources.isEmpty())
        lines << tr("WMS sources added or changed (%1) are kept by no project yet (File > Save project keeps them).")
                     .arg(changedWmsSources.join(QStringLiteral(", ")));
    if (!addedConnections.isEmpty())
        lines << tr("Server connections made (%1) are kept by no project yet (File > Save project keeps them).")
                     .arg(addedConnections.join(QStringLiteral(", ")));
    // Unlike the lists above, each part gets a line of its own, inserted as it stands without
    // passing through tr().
    for (const QString& part : changedParts)
        lines << tr("%1 made or changed are kept by no project yet (File > Save project keeps them).").arg(part);
    if (classTableEdited)
        lines << tr("The class table has been edited and its names and colours are neither applied nor saved to a "
                    "class table file.");
    // The count is passed to tr() rather than arg(), so that a translation can choose its plural
    // form.
    if (exportsRunning > 0)
        lines << tr("%n export(s) of point clouds are still running: closing stops them and their files are not "
                    "written.",
                    exportsRunning);
    return lines;
}

std::optional<DiscardQuestion> UnsavedWork::question(DiscardingAction action, bool projectHasData) const
{
    const ActionTexts texts = textsOf(action);
    const QString title = tr(texts.title);
    // Tested before projectHasData, so lost work is asked about even when the project is empty.
    // With edited clouds and an edited class table the text has three lines: two from said(), then
    // the action's question.
    if (!isEmpty())
        return DiscardQuestion{title, (said() << tr(texts.ask)).join(QLatin1Char('\n')), false};
    // An empty project is cleared (or replaced by a dropped one) without a question.
    const bool replacesProject = action == DiscardingAction::NewProject || action == DiscardingAction::OpenDropped;
    // Only the two project-replacing actions depend on projectHasData; Exit or ClearCache asks its
    // plain question on an empty project too.
    if (!texts.plain || (replacesProject && !projectHasData))
        return std::nullopt;
    return DiscardQuestion{title, tr(texts.plain), texts.plainDefaultYes};
}
