/*
 * Blocks in the dialog's own event loop until the dialog closes.
 */
#include "Main/WindowWholeModel.h"

#include "Models/Dialogs/PrepareWholeModelDialog.h"

void WindowWholeModel::loadWholeModel(ViewDisplayOptions& options, QWidget* parent)
{
    PrepareWholeModelDialog dialog(options, parent, notifier);
    dialog.exec();
}
