#pragma once
// The modal "Text edit" dialog of a page item's text: the text, and optionally the item's
// own font, text colour, background colour and text mask instead of the document's. It
// never touches the item: every change is reported at once (textChanged, settingsChanged)
// and the caller applies it, so the page shows it while the dialog is open. The custom
// properties are shown only while "Custom properties:" is checked, the dialog's height
// fixed to match. GUI thread only.
#include "Documents/DocumentSettings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

class PageTextEditDialog : public QDialog {
    Q_OBJECT
public:
    // The colour and font pickers (the standard dialogs unless a test puts its own); an
    // invalid colour or nullopt-like false is a cancel.
    using ColorPicker = std::function<QColor(const QColor& initial, QWidget* parent)>;
    using FontPicker = std::function<bool(const QFont& initial, QWidget* parent, QFont& chosen)>;

    PageTextEditDialog(bool customSettings, const ItemsSettings& settings, QString text = "", QWidget* parent = nullptr);

    QString getPageText() const;
    void setPickers(ColorPicker color, FontPicker font);
    int dialogHeight = 0;
    int minDialogHeight = 0;

signals:
    void textChanged(QString text);
    void settingsChanged(bool customSettings, ItemsSettings& settings);

private slots:
    void on_textColorButton_clicked();
    void on_bckgColorButton_clicked();
    void on_fontButton_clicked();
    void on_maskEnabledCB_clicked();
    void on_customParamsCB_clicked();
    void on_textEdit_textEdited(const QString& text);

private:
    void buildForm();
    void setButtonsAppearance();
    static QString colorStyle(const QColor& color);

    ItemsSettings settings;
    QLineEdit* textEdit = nullptr;
    QCheckBox* customParamsCB = nullptr;
    QGroupBox* customBox = nullptr;
    QPushButton* fontButton = nullptr;
    QPushButton* textColorButton = nullptr;
    QPushButton* bckgColorButton = nullptr;
    QCheckBox* maskEnabledCB = nullptr;
    ColorPicker pickColor;
    FontPicker pickFont;
};
