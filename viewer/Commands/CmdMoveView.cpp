/*
 * Shifts the camera of one view by a percentage of its viewport size. The stored text
 * "view;direction;distance" is split and read, turned into a pixel offset, and followed by a full
 * render request and a repaint. Typed text is checked by typedParameter against the same view
 * range.
 */
#include "Commands/CmdMoveView.h"

#include "Commands/detail/CommandParts.h"
#include "Common/IViewManager.h"

#include <QCoreApplication>

QString CmdMoveView::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Move"));
}

QString CmdMoveView::getDescription() const
{
    return QStringLiteral("ViewNo(1,2,3,4);Direction(L,R,U,D);Distance(% rozmiaru widoku)");
}

CmdCategory CmdMoveView::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdMoveView::getParamsInfos() const
{
    return {CommandParamInfo("moveView", CPT_STRING, true, getDescription())};
}

void CmdMoveView::executeImplementation()
{
    const QStringList fields = getParamValue("moveView").split(QLatin1Char(';'));
    if (fields.size() < 3)
        return;
    // A distance that is no number moves nothing and is said (it moved by 0 unsaid).
    QString why;
    const auto view = CommandParts::storedWhole(fields[0], 1, 4);
    // Only the first character counts, and case matters; the empty check keeps at(0) from reading
    // past the end of an empty field.
    const QChar direction = fields[1].isEmpty() ? QChar() : fields[1].at(0);
    const auto distanceRead = CommandParts::storedReal(fields[2], &why);
    // The distance is checked before the view, so a bad distance is reported even when the view
    // does not exist.
    if (!distanceRead) {
        CommandParts::warnWrongParameter(why);
        return;
    }
    const double distance = *distanceRead;

    const CommandTargets& targets = commandTargets();
    // The view number is tested first because dereferencing an empty optional is undefined.
    if (!view || !targets.views->hasView(int(*view)))
        return;
    const int viewId = int(*view);
    const QSize size = targets.views->viewportSize(viewId);
    // Products in floating point, truncated toward zero.
    int dx = 0;
    int dy = 0;
    // For "1;U;50" and a viewport 600 high, dy is -600 * 50 / 100 = -300 and dx stays 0. An
    // unknown direction leaves both at 0, yet the view is still rendered.
    if (direction == QLatin1Char('L'))
        dx = int(size.width() * distance / 100.0);
    else if (direction == QLatin1Char('R'))
        dx = int(-size.width() * distance / 100.0);
    else if (direction == QLatin1Char('U'))
        dy = int(-size.height() * distance / 100.0);
    else if (direction == QLatin1Char('D'))
        dy = int(size.height() * distance / 100.0);
    targets.views->translateCamera(viewId, dx, dy);
    targets.viewManager->requestFullRender(viewId, false);
    targets.viewManager->forceRenderingEngineRepaint();
}

std::optional<QString> CmdMoveView::typedParameter(const QString& typed, QString* why) const
{
    // Fields count from 0: field 0 must lie in 1 to 4, field 2 is the distance, and the direction
    // is not listed.
    return CommandParts::typedFields(typed, {{0, 1, 4}, {2, 0, 0, true}}, why);
}

void CmdMoveView::additionalParamCheck(const QString& name, const QString& value)
{
    // A warning only: the value is stored all the same.
    if (name == QLatin1String("moveView") && value.contains(QLatin1Char(' ')))
        CommandParts::warnWrongParameter(
            QCoreApplication::translate("Command", "Parameter cannot contain white spaces.") + QLatin1Char('\n')
            + QCoreApplication::translate(
                "Command",
                "Proper format for \"ViewNo(1,2,3,4);Direction(L,R,U,D);Distance(% rozmiaru widoku)\": 1;U;50 etc."));
}
