#include "PointsInternal/Dialogs/CacheManagerDialog.h"

#include "Widgets/PlainMessageBox.h"
#include "ui_CacheManagerDialog.h"

#include <QRegularExpression>

CacheManagerDialog::CacheManagerDialog(CacheManager* manager, QWidget* parent)
    : QDialog(parent)
    , cacheManager(manager)
    , ui(std::make_unique<Ui::CacheManagerDialog>())
{
    ui->setupUi(this);
    setWindowTitle(tr("Cache Manager"));
}

CacheManagerDialog::~CacheManagerDialog() = default;

int CacheManagerDialog::exec()
{
    refreshFilesList();
    filterFilesList(ui->filterLineEdit->text());
    return QDialog::exec();
}

QStringList CacheManagerDialog::getFilteredStringList(const QStringList& list, const QString& filter)
{
    const QRegularExpression pattern(filter, QRegularExpression::CaseInsensitiveOption);
    if (!pattern.isValid())
        return list;
    QStringList kept;
    for (const QString& name : list) {
        if (pattern.match(name).hasMatch())
            kept.append(name);
    }
    return kept;
}

bool CacheManagerDialog::confirmDeletion()
{
    return PlainMessageBox::run(this, QMessageBox::Question, windowTitle(),
                                tr("Are you sure you want to delete selected clouds from cache?"),
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

void CacheManagerDialog::showInformation(const QString& text)
{
    PlainMessageBox::run(this, QMessageBox::Information, tr("Information"), text);
}

void CacheManagerDialog::on_loadButton_clicked()
{
    loadSelectedFiles();
    close();
}

void CacheManagerDialog::on_cloudFilesList_doubleClicked(const QModelIndex&)
{
    loadSelectedFiles();
    close();
}

void CacheManagerDialog::on_cancelButton_clicked()
{
    close();
}

void CacheManagerDialog::on_filterLineEdit_textChanged(const QString& filter)
{
    filterFilesList(filter);
}

void CacheManagerDialog::on_deleteButton_clicked()
{
    deleteSelectedFiles();
}

void CacheManagerDialog::refreshFilesList()
{
    filesList = cacheManager->getNames();
    fillList(filesList);
}

void CacheManagerDialog::loadSelectedFiles()
{
    cacheManager->loadFiles(getSelectedFileNames());
}

void CacheManagerDialog::deleteSelectedFiles()
{
    const QStringList names = getSelectedFileNames();
    if (!names.isEmpty() && !confirmDeletion())
        return;
    for (const QString& refusal : cacheManager->deleteFiles(names))
        showInformation(refusal);
    refreshFilesList();
}

QStringList CacheManagerDialog::getSelectedFileNames() const
{
    QStringList names;
    for (const QListWidgetItem* item : ui->cloudFilesList->selectedItems())
        names.append(item->text());
    return names;
}

void CacheManagerDialog::filterFilesList(const QString& filter)
{
    fillList(getFilteredStringList(filesList, filter));
}

void CacheManagerDialog::fillList(const QStringList& names)
{
    ui->cloudFilesList->clear();
    ui->cloudFilesList->addItems(names);
}
