#include "PointsConversion/Dialogs/FileDialogWithPreview.h"

#include "PointsConversion/Dialogs/LasFilePreviewOperator.h"

#include <QGridLayout>
#include <QTextBrowser>

FileDialogWithPreview::FileDialogWithPreview(QWidget* parent)
    : QFileDialog(parent)
    , m_pane(new QTextBrowser)
    , m_preview(std::make_unique<LasFilePreviewOperator>())
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setMinimumHeight(500);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setWindowTitle(tr("Open"));
    m_pane->setMinimumHeight(100);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_pane, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(m_pane);
    connect(this, &QFileDialog::currentChanged, this, &FileDialogWithPreview::patchChange);
}

FileDialogWithPreview::~FileDialogWithPreview() = default;

void FileDialogWithPreview::setOutputStrategy(IFilePreview* ope)
{
    m_preview.reset(ope);
}

void FileDialogWithPreview::patchChange(const QString& path)
{
    m_pane->setHtml(m_preview ? m_preview->print(path) : QString());
}
