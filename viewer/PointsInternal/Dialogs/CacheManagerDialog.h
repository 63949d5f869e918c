#pragma once
// Lists the clouds whose caches are present, filters them, and loads or deletes the chosen
// ones through its cache manager, which it owns. GUI thread only.
#include "PointsInternal/CacheManager.h"

#include <QDialog>
#include <QModelIndex>
#include <QStringList>

#include <memory>

namespace Ui {
class CacheManagerDialog;
}

class CacheManagerDialog : public QDialog {
    Q_OBJECT
public:
    explicit CacheManagerDialog(CacheManager* cacheManager, QWidget* parent = nullptr);
    ~CacheManagerDialog() override;

    // Reads the cache again, applies the filter, then runs modally.
    int exec() override;

    // The entries of `list` that contain a match of `filter` read as a case-insensitive
    // regular expression.
    static QStringList getFilteredStringList(const QStringList& list, const QString& filter);

protected:
    // The confirmation before deleting and the report of a refusal; tests replace them.
    virtual bool confirmDeletion();
    virtual void showInformation(const QString& text);

private slots:
    void on_loadButton_clicked();
    void on_cloudFilesList_doubleClicked(const QModelIndex& index);
    void on_cancelButton_clicked();
    void on_filterLineEdit_textChanged(const QString& filter);
    void on_deleteButton_clicked();

private:
    void refreshFilesList();
    void loadSelectedFiles();
    void deleteSelectedFiles();
    QStringList getSelectedFileNames() const;
    void filterFilesList(const QString& filter);
    void fillList(const QStringList& names);

    std::unique_ptr<CacheManager> cacheManager;
    QStringList filesList;
    std::unique_ptr<Ui::CacheManagerDialog> ui;
};
