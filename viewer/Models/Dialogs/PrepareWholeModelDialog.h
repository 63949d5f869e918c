#pragma once
// The modal window shown while a view's model provider triangulates the whole point set
// at every level of detail. It starts the work, closes when the provider reports the end
// (also after Cancel, which only asks the provider to stop), and tells the user when there
// is not enough memory. GUI thread only.
#include <QDialog>
#include <QSharedPointer>

class INotifier;
class ModelProvider;
class ViewDisplayOptions;

namespace Ui {
class TriangulationInProgressDialog;
}

class PrepareWholeModelDialog : public QDialog {
    Q_OBJECT
public:
    // notifier: where the memory message goes (the window's, by default).
    explicit PrepareWholeModelDialog(ViewDisplayOptions& displayOptions, QWidget* parent = nullptr,
                                     INotifier* notifier = nullptr);
    ~PrepareWholeModelDialog() override;

    // Starts the preparation, then runs modally.
    int exec() override;

public slots:
    void wholeModelPepared();
    void notEnoughMemory();
    void on_cancelButton_clicked();

private:
    Ui::TriangulationInProgressDialog* ui;
    QSharedPointer<ModelProvider> provider;
    INotifier* notifier;
};
