#pragma once
// The chooser of coordinate systems: lists the systems of a CoordsysInfo's table, filtered
// by words, and returns the chosen code. The caller calls filterCS() before exec() and,
// on acceptance, passes selectedEPSG to CoordsysInfo::SetActive. GUI thread only.
#include <QDialog>
#include <QString>

class CoordsysInfo;
class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QPushButton;

class coordSysDialog : public QDialog {
    Q_OBJECT
public:
    explicit coordSysDialog(CoordsysInfo& coordInfo, QWidget* parent = nullptr);

    void SetFilterCS(const QString& text);
    QString GetFilterCS() const;

    int selectedEPSG = 0;
    QString selectedName;

public slots:
    // Refills the list with the systems the filter leaves visible; the active system
    // becomes the current entry.
    void filterCS();
    void setfilter();

private slots:
    void on_buttonBox_accepted();

private:
    CoordsysInfo& m_coordInfo;
    QComboBox* CScomboBox = nullptr;
    QLineEdit* FilterEdit = nullptr;
    QCheckBox* checkBox = nullptr;
    QPushButton* FilterPushButton = nullptr;
    QDialogButtonBox* buttonBox = nullptr;
};
