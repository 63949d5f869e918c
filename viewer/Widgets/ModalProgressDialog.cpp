#include "Widgets/ModalProgressDialog.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

ModalProgressDialog::ModalProgressDialog(QWidget* parent)
    : QDialog(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("ModalProgressDialog"));
    setModal(true);
    resize(800, 64);
    auto* label = new QLabel(tr("Rendering..."), this);
    m_bar = new QProgressBar(this);
    m_bar->setTextVisible(false);
    m_bar->setValue(24);
    auto* column = new QVBoxLayout(this);
    column->addWidget(label);
    column->addWidget(m_bar);
}

void ModalProgressDialog::updateProgress(int progressValue)
{
    const int v = qBound(0, progressValue, 100);
    m_bar->setValue(v);
    if (v == 100)
        hide();
    else if (isHidden())
        show();
}
