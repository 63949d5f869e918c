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
    setMinimumHeight(720);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    setWindowTitle(tr("Open"));
    // Tall enough for the header down to the point count without scrolling.
    constexpr int kPreviewLines = 20;
    m_pane->setMinimumHeight(m_pane->fontMetrics().lineSpacing() * kPreviewLines + 2 * m_pane->frameWidth() + 8);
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
