#include "Widgets/GraphicsInfoDialog.h"

#include "GpuInfo/GraphicCardInfo.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

GraphicsInfoDialog::GraphicsInfoDialog(QWidget* parent, GraphicCardInfo* info)
    : QDialog(parent), m_info(info ? info : &g_gpuInfo)
{
    setObjectName(QStringLiteral("GraphicsInfoDialog"));
    setFixedSize(320, 250);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(tr("System graphics info"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    m_text = new QPlainTextEdit(this);
    m_text->setReadOnly(true);
    m_general = new QRadioButton(tr("General info"), this);
    m_detailed = new QRadioButton(tr("Detailed info"), this);
    m_general->setChecked(true);
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(m_general);
    group->addButton(m_detailed);

    auto* row = new QHBoxLayout;
    row->addWidget(m_general);
    row->addWidget(m_detailed);
    row->addStretch();
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_text);
    column->addLayout(row);

    connect(m_general, &QRadioButton::clicked, this, &GraphicsInfoDialog::refresh);
    connect(m_detailed, &QRadioButton::clicked, this, &GraphicsInfoDialog::refresh);
    refresh();
}

void GraphicsInfoDialog::refresh()
{
    m_text->clear();
    const QStringList lines = m_info->GetTextInfo(m_detailed->isChecked());
    for (const QString& line : lines)
        m_text->appendPlainText(line);
    m_text->moveCursor(QTextCursor::Start);
    m_text->ensureCursorVisible();
}
