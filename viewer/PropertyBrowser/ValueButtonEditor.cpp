/*
 * Shows a value's text beside a button that runs the given chooser. A chosen value that differs is
 * kept and announced by valueChanged, whereas setValue() is silent, so showing a change from
 * outside does not echo back.
 */
#include "PropertyBrowser/ValueButtonEditor.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

ValueButtonEditor::ValueButtonEditor(Chooser choose, QWidget* parent)
    : QWidget(parent)
    , m_choose(std::move(choose))
    , m_label(new QLabel(this))
{
    auto* button = new QToolButton(this);
    button->setText(QStringLiteral("..."));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_label, 1);
    layout->addWidget(button);
    setFocusProxy(button);
    connect(button, &QToolButton::clicked, this, &ValueButtonEditor::chooseValue);
}

void ValueButtonEditor::setValue(const QVariant& value, const QString& text)
{
    m_value = value;
    m_label->setText(text);
}

QString ValueButtonEditor::text() const
{
    return m_label->text();
}

void ValueButtonEditor::chooseValue()
{
    const std::optional<QVariant> chosen = m_choose(m_value, this);
    if (chosen && *chosen != m_value) {
        // The label still shows the old text, as only setValue() receives one.
        m_value = *chosen;
        emit valueChanged(m_value);
    }
}
