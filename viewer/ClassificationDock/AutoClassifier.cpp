/*
 * Runs the classification of one file as a single blocking call. The caller first leaves the
 * file's name and place with setCurrentFile; classifyPoints then reads the dock's parameters,
 * gives everything to a controller made for this call, and reduces its outcome to go on or stop.
 * The controller reports through the wait interface, which the adapter here passes on to a
 * WaitDialog.
 */
#include "ClassificationDock/AutoClassifier.h"

#include "AutoClass/AutoClassController.h"
#include "AutoClass/IClassificationWait.h"
#include "ClassificationDock/ClassOperationDialog.h"
#include "Widgets/WaitDialog.h"

#include <QFileInfo>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

namespace {
class WaitDialogWait : public IClassificationWait {
public:
    WaitDialogWait()
        : dialog(QObject::tr("Classification"), QObject::tr("Classification in progress, please wait.."), true, nullptr)
    {
        QObject::connect(&dialog, &WaitDialog::cancel, &dialog, [this] {
            if (!onCancel)
                return;
            // Once is enough: the job stops at the library's next step.
            dialog.cancelButton()->setEnabled(false);
            onCancel();
        });
    }
    void operationStarted() override { dialog.operationStarted(); }
    void showBlockingDialog() override { dialog.showBlockingDialog(); }
    void operationFinished() override { dialog.operationFinished(); }
    void operationFinishedWithException(const QString& message) override
    {
        dialog.operationFinishedWithException(message);
    }
    void setText(const QString& text) override
    {
        dialog.label()->setText(text);
        // The dialog is made for one line; the file and the step take three.
        const QSize hint = dialog.sizeHint();
        // Grows with the text but never below 360 by 110: a hint of 410 by 90 gives 410 by 110.
        dialog.setFixedSize(std::max(hint.width(), 360), std::max(hint.height(), 110));
    }
    void setCancelHandler(std::function<void()> handler) override
    {
        onCancel = std::move(handler);
        // Cancel can be pressed only while a handler is set; an empty one greys the button out.
        dialog.cancelButton()->setEnabled(bool(onCancel));
    }

private:
    WaitDialog dialog;
    std::function<void()> onCancel;
};
} // namespace

AutoClassifier::AutoClassifier(ClassOperationDialog& dock, ClassificationLibraryFactory makeLibrary, WaitFactory makeWait)
    : dock(dock), makeLibrary(std::move(makeLibrary)), makeWait(std::move(makeWait))
{
}

std::unique_ptr<IClassificationWait> AutoClassifier::makeWaitDialog()
{
    return std::make_unique<WaitDialogWait>();
}

bool AutoClassifier::parametersValid() const
{
    return dock.getAutoParams().calcMode != INVALID;
}

void AutoClassifier::setCurrentFile(const QString& fileName, int fileIndex, int fileCount)
{
    file = QFileInfo(fileName).fileName();
    index = fileIndex;
    count = fileCount;
}

bool AutoClassifier::classifyPoints(ClassCode* classes, const float* coords, const bool* isLast, int n)
{
    const std::unique_ptr<IClassificationWait> wait = makeWait();
    AutoClassController::Outcome outcome;
    {
        // The controller refers to the wait object, so it must end first; the block also ends it
        // before the file's details are reset.
        AutoClassController controller(makeLibrary, *wait);
        controller.setParams(dock.getAutoParams());
        outcome = controller.classifyPoints(classes, coords, isLast, n, {file, index, count});
    }
    // Name and place serve one call: without a new setCurrentFile the next one has no name and is
    // 1 of 1.
    file.clear();
    index = count = 1;
    return outcome != AutoClassController::Outcome::Cancelled;
}
