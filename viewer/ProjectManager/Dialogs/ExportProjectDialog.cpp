/*
 * Sets up a modal file dialog and adds a bold explanatory line to the toolkit's own layout.
 */
#include "ProjectManager/Dialogs/ExportProjectDialog.h"

#include <QGridLayout>
#include <QLabel>

ExportProjectDialog::ExportProjectDialog(QWidget* parent)
    : QFileDialog(parent)
{
    // Our own dialog, not the platform's, so that the label can join its layout.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    lbl = new QLabel(tr("Project will be exported with prepared destination directory and data files copied into it"));
    QFont bold = lbl->font();
    bold.setBold(true);
    lbl->setFont(bold);
    // rowCount() is one past the last row index, so the label lands below everything else, across
    // all columns; another kind of layout just gets it appended.
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(lbl, grid->rowCount(), 0, 1, grid->columnCount());
    else if (layout())
        layout()->addWidget(lbl);
    setModal(true);
    setWindowTitle(tr("Export project"));
}
