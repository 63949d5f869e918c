/*
 * Matches the option text against two words and acts on the camera dock through the window. The
 * description offers the same list, so the offered and accepted texts agree.
 */
#include "Commands/CmdCamera.h"

#include "Commands/detail/CommandParts.h"

namespace {
// The order matters: executeImplementation takes position 0 as the toggle and position 1 as the
// define button.
const auto kCameraWords = {QT_TRANSLATE_NOOP("Command", "Manager"), QT_TRANSLATE_NOOP("Command", "Define camera")};
}

QString CmdCamera::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Camera"));
}

QString CmdCamera::getDescription() const
{
    return CommandParts::choiceList(CommandParts::translatedWords(kCameraWords));
}

CmdCategory CmdCamera::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdCamera::getParamsInfos() const
{
    return {CommandParamInfo("option", CPT_STRING, true, getDescription())};
}

void CmdCamera::executeImplementation()
{
    const int choice = CommandParts::translatedWords(kCameraWords).indexOf(getParamValue("option"));
    ICommandWindow* window = commandTargets().window;
    const bool visible = window->isDockVisible(CommandDock::Camera);
    // Any other text gives -1 and does nothing.
    if (choice == 0)
        window->setDockVisible(CommandDock::Camera, !visible);
    else if (choice == 1 && visible)
        window->pressDockButton(DockButton::CameraDefine);
}
