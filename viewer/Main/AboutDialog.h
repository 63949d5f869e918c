#pragma once
// The "About" box: the logo, the maker, the program's version and revision, and the
// licence notices of the open-source libraries the program uses (the resource
// ":/licInfo/extLicense.txt"; an empty box when it is missing). Modal. GUI thread only.
#include <QDialog>

namespace Ui {
class AboutDialog;
}

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kVersion = "3.0";
    static constexpr const char* kBuildKind = "64bit";
    static constexpr const char* kRevision = "1415";

    explicit AboutDialog(QWidget* parent = nullptr);
    ~AboutDialog() override;

    // "Program version: 3.0 64bit" in the language in use.
    static QString versionLine();
    QString revisionText() const;
    QString licenceText() const;

private:
    Ui::AboutDialog* ui;
};
