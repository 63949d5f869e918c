/*
 * Ties a modal loop to the model provider's signals: exec() starts the work, and either of the two
 * connected signals ends the loop through accept().
 */
#include "Models/Dialogs/PrepareWholeModelDialog.h"

#include "Models/ModelProvider.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Widgets/UserMessages.h"
#include "ui_PrepareWholeModelDialog.h"

PrepareWholeModelDialog::PrepareWholeModelDialog(ViewDisplayOptions& displayOptions, QWidget* parent,
                                                 INotifier* messages)
    : QDialog(parent, Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint),
      ui(new Ui::TriangulationInProgressDialog),
      provider(displayOptions.modelProvider.dynamicCast<ModelProvider>()),
      notifier(messages)
{
    ui->setupUi(this);
    // The cast also gives null for a provider of another class; nothing is connected then, and
    // exec() returns at once.
    if (provider) {
        connect(provider.data(), &ModelProvider::wholeModelPrepared, this, &PrepareWholeModelDialog::wholeModelPepared);
        connect(provider.data(), &ModelProvider::notEnoughMemory, this, &PrepareWholeModelDialog::notEnoughMemory);
    }
}

PrepareWholeModelDialog::~PrepareWholeModelDialog() { delete ui; }

int PrepareWholeModelDialog::exec()
{
    // Without a model provider there is nothing to prepare.
    if (!provider)
        return QDialog::Accepted;
    provider->startPreparingWholeModel();
    return QDialog::exec();
}

void PrepareWholeModelDialog::wholeModelPepared() { accept(); }

// Running out of memory ends in accept() too, so the result of exec() does not tell whether the
// whole model was prepared.
void PrepareWholeModelDialog::notEnoughMemory()
{
    INotifier& target = notifier ? *notifier : UserMessages::notifier();
    target.showMessage(MessageKind::Information, tr("Information"), tr("Not enough memory to perform this operation"));
    accept();
}

void PrepareWholeModelDialog::on_cancelButton_clicked()
{
    if (provider)
        provider->stopPreparingModel();
}
