#include "Commands/CmdDocSaveDocumentImage.h"

#include "Commands/CommandTargets.h"

QString CmdDocSaveDocumentImage::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Export"));
}

CmdCategory CmdDocSaveDocumentImage::getCategory() const
{
    return Cmd_Document;
}

void CmdDocSaveDocumentImage::executeImplementation()
{
    // Position 18 of the document tool bar: "Save document image" (11 is a separator).
    commandTargets().window->documentActionClick(18);
}
