/*
 * Connects the document's tool actions to the start slots of PageToolStarts and answers the tools
 * when they need text. A click runs a slot of m_starts, and m_starts got this object as its text
 * editor, so a request for text comes back to editPageText, which runs the dialog and returns the
 * result.
 */
#include "Main/WindowPageTools.h"

#include "Main/IMainWindowDialogs.h"

#include "Documents/Dialogs/PageTextEditDialog.h"
#include "Documents/Document.h"
#include "Views/Window/ViewWindow.h"

#include <QAction>

WindowPageTools::WindowPageTools(QWidget& window, ViewWindow& views, IMainWindowDialogs& dialogs)
    : m_window(window), m_dialogs(dialogs), m_starts(views, *this)
{
}

void WindowPageTools::connectActions(Document& document)
{
    // Each row pairs an action with the slot it starts; a further tool needs only a new row.
    const std::pair<QAction*, void (PageToolStarts::*)()> tools[] = {
        {document.ActionAltitudePoint, &PageToolStarts::startAltitudePointFunction},
        {document.ActionLenghtHorizontal, &PageToolStarts::startHorizontalMeasureDistanceOnPageFunction},
        {document.ActionLenghtVertical, &PageToolStarts::startVerticalMeasureDistanceOnPageFunction},
        {document.ActionLenghtDirect, &PageToolStarts::startDirectMeasureDistanceOnPageFunction},
        {document.ActionSolidLine, &PageToolStarts::startNewLineFunction},
        {document.ActionDottedLine, &PageToolStarts::startNewDottedLineFunction},
        {document.ActionMeasureAngle, &PageToolStarts::startMeasureAngleBetweenVectorsWithCenterFunction},
        {document.ActionMeasureAngleVertical, &PageToolStarts::startMeasureAngleBetweenLineAndVectical},
        {document.ActionMeasureAngleHorizntal, &PageToolStarts::startMeasureAngleBetweenLineAndHorizontal},
        {document.ActionMeasureAngleTwoVectors, &PageToolStarts::startMeasureAngleBetweentTwoVectors},
        {document.ActionAddText, &PageToolStarts::startNewText},
        {document.ActionEditText, &PageToolStarts::startEditDocText},
        {document.ActionMoveText, &PageToolStarts::startMoveDocText},
        {document.ActionDeletePageMarker, &PageToolStarts::startDeletePageMarkersFunction},
        {document.ActionMoveSheet, &PageToolStarts::startMoveSheetFunction},
    };
    for (const auto& [action, start] : tools) {
        if (!action)
            continue;
        // The action is both sender and context, so the connection goes with it. Calling
        // connectActions twice on the same actions would start the tool twice per click. The copy
        // start = start is there because lambdas cannot capture structured bindings directly
        // before C++20.
        QObject::connect(action, &QAction::triggered, action, [this, start = start] { (m_starts.*start)(); });
        action->setEnabled(true);
    }
}

std::optional<QString> WindowPageTools::editPageText(bool customSettings, const ItemsSettings& settings,
                                                     const QString& text, const LiveChanges& live)
{
    PageTextEditDialog dialog(customSettings, settings, text, &m_window);
    if (live.textChanged)
        QObject::connect(&dialog, &PageTextEditDialog::textChanged, &dialog, live.textChanged);
    // Capturing live by reference works because the dialog is local and cannot outlast this call.
    // The handler gets the settings by non-const reference and may change them.
    if (live.settingsChanged)
        QObject::connect(&dialog, &PageTextEditDialog::settingsChanged, &dialog,
                         [&live](bool custom, ItemsSettings& s) { live.settingsChanged(custom, s); });
    // Cancelling gives nullopt, while accepting an empty text gives an empty string, so callers
    // must test the optional and not the text. Changes already reported through live are not taken
    // back here.
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.getPageText();
}
