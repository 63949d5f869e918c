/*
 * Builds two labels, one above the other, in a raised frame and uses them as the only storage for
 * name and status: the setters write the label texts and the getters read them back.
 */
#include "FunctionStack/Dialogs/FunctionWidget.h"

#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

FunctionWidget::FunctionWidget(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FunctionWidget"));
    setWindowTitle(QStringLiteral("Form"));
    resize(128, 32);
    auto* verticalLayout = new QVBoxLayout(this);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    // The frame fills the whole row; the space around the text comes from the inner layout, 8
    // pixels at the sides and none above or below, which keeps rows low.
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    verticalLayout->addWidget(frame);
    auto* verticalLayout2 = new QVBoxLayout(frame);
    verticalLayout2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout2->setSpacing(0);
    verticalLayout2->setContentsMargins(8, 0, 8, 0);

    // This text and the status text below are placeholders until setName and setStatus replace
    // them.
    m_labelTitle = new QLabel(QStringLiteral("Function"), frame);
    m_labelTitle->setObjectName(QStringLiteral("labelTitle"));
    // font() gives a copy to change, which takes effect only when it is set back on the label.
    QFont titleFont = m_labelTitle->font();
    titleFont.setPointSize(6);
    titleFont.setBold(true);
    m_labelTitle->setFont(titleFont);
    verticalLayout2->addWidget(m_labelTitle);
    m_labelStatus = new QLabel(QStringLiteral("Define first point"), frame);
    // By default a label guesses the format, and text that looks like markup would be drawn as
    // rich text.
    m_labelStatus->setTextFormat(Qt::PlainText); // may carry a layer's name
    m_labelStatus->setObjectName(QStringLiteral("labelStatus"));
    QFont statusFont = m_labelStatus->font();
    statusFont.setPointSize(7);
    m_labelStatus->setFont(statusFont);
    verticalLayout2->addWidget(m_labelStatus);
}

void FunctionWidget::setName(const QString& name) { m_labelTitle->setText(name); }
void FunctionWidget::setStatus(const QString& status) { m_labelStatus->setText(status); }
QString FunctionWidget::name() const { return m_labelTitle->text(); }
QString FunctionWidget::status() const { return m_labelStatus->text(); }
