#pragma once
// The options of one point-cloud export: the target coordinate system (from the EPSG
// table, with a filter; the active one marked), the classes to export (those present in
// the loaded clouds, named by the class scheme, all ticked at first; OK is refused while
// none is ticked), merging into one file, and the suffix added to each output name when not
// merging. It converts and writes nothing. GUI thread only.
#include "fileio/ClassCode.h"

#include <QDialog>
#include <QSet>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CloudExportDialog : public QDialog {
    Q_OBJECT
public:
    explicit CloudExportDialog(QWidget* parent = nullptr, bool inputEpsgIsSet = true, bool exportManyClouds = false);
    ~CloudExportDialog() override;

    QSet<quint16> getInClasses() const;
    // 0 without an active system or when the chosen name has no code.
    int getTargetEpsg() const;
    bool writeToOneFile() const;
    QString getFilesNameExtension() const;

    // The widgets, by their form names (for the caller's tests).
    QComboBox* coordinatesCB = nullptr;
    QLabel* CoordsLabel = nullptr;
    QLabel* label_2 = nullptr;
    QLineEdit* filterEdit = nullptr;
    QCheckBox* wholeWordsCB = nullptr;
    QPushButton* applyButton = nullptr;
    QListWidget* inputClasses = nullptr;
    QCheckBox* writeToOneFileCB = nullptr;
    QLabel* infoLabel = nullptr;
    QLabel* label_3 = nullptr;
    QLineEdit* extensionEdit = nullptr;
    QLabel* noClassLabel = nullptr;
    QPushButton* okButton = nullptr;

    // The class-list menu's actions: 0 invert, 1 none, 2 all.
    void applyClassListAction(int action);

public slots:
    void filterCS();
    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void on_extensionEdit_textChanged(const QString& text);
    void on_writeToOneFileCB_clicked();
    void customMenuListWidget(const QPoint& pos);

private:
    void buildActualClassesList();
    static QStringList classNames();
    bool hasClassChoice() const;
    void updateOkButton();
    void setActiveCS();
    void updateFileExtension();

    bool inputEpsgIsSet;
};
