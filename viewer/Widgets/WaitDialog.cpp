/*
 * Holds the user in a nested event loop until the worker's outcome arrives. One flag, set by
 * operationStarted(), decides whether showBlockingDialog() enters exec() and whether reject() may
 * close the dialog. operationFinished() clears it and accepts, which ends the loop.
 */
#include "Widgets/WaitDialog.h"

#include "Widgets/UserMessages.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

WaitDialog::WaitDialog(QString title, QString text, bool cancelOption, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("WaitDialog"));
    setModal(true);
    setFixedSize(259, 77);
    setWindowTitle(tr("Dialog"));

    m_label = new QLabel(tr("Loading model to GPU in progres, please wait"), this);
    m_label->setTextFormat(Qt::PlainText); // its steps may name files
    m_label->setAlignment(Qt::AlignCenter);
    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setMaximumWidth(78);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(m_cancel);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_label);
    column->addLayout(row);

    setWindowTitle(title);
    m_label->setText(text);
    m_cancel->setVisible(cancelOption);
    cancelOffered = cancelOption;
    connect(m_cancel, &QPushButton::clicked, this, &WaitDialog::cancel);
}

void WaitDialog::showBlockingDialog()
{
    if (operationInProgress)
        exec();
}

void WaitDialog::reject()
{
    if (operationInProgress) {
        // Disabling the button silences Escape too, so an owner can prevent repeated cancel()
        // signals.
        if (cancelOffered && m_cancel->isEnabled())
            emit cancel();
        return;
    }
    QDialog::reject();
}

void WaitDialog::operationFinished()
{
    // Cleared first, so a later showBlockingDialog() skips exec() instead of waiting for a finish
    // already past.
    operationInProgress = false;
    accept();
}

void WaitDialog::operationFinishedWithException(QString message)
{
    // The flag is still set here, so Escape cannot close the dialog while showMessage() runs.
    if (!message.isEmpty())
        UserMessages::notifier().showMessage(MessageKind::Information, tr("Exception"), message);
    operationFinished();
}
