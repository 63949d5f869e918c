/*
 * Blocks in the dialog's modal loop until it closes, and ignores its result.
 */
#include "Models/Dialogs/WholeModelLoader.h"

#include "Models/Dialogs/PrepareWholeModelDialog.h"

void WholeModelLoader::loadWholeModel(ViewDisplayOptions& options, QWidget* parent)
{
    PrepareWholeModelDialog dialog(options, parent, notifier);
    dialog.exec();
}
