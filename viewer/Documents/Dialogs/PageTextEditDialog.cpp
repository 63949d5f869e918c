/*
 * Lets the user edit a text and, optionally, its font, colours and mask, working on a private copy
 * of the settings. The constructor builds the form, fills it and then runs the check box handler
 * once to set the starting height. After that each user action follows one path: a slot compares
 * the new value with the copy, stores it, refreshes the buttons and emits settingsChanged with the
 * check box state. Text edits are passed on separately through textChanged.
 */
#include "Documents/Dialogs/PageTextEditDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {
constexpr int kFormWidth = 300;
constexpr int kFormHeight = 310;
// Collapsing the form subtracts this from its height: 310 - 198 = 112.
constexpr int kCustomHeight = 198; // what the custom properties add to the form
} // namespace

PageTextEditDialog::PageTextEditDialog(bool customSettings, const ItemsSettings& s, QString text, QWidget* parent)
    : QDialog(parent), settings(s)
{
    pickColor = [](const QColor& initial, QWidget* owner) { return QColorDialog::getColor(initial, owner); };
    pickFont = [](const QFont& initial, QWidget* owner, QFont& chosen) {
        // getFont returns a font even on cancel, so the flag is the only way to tell a choice from
        // a cancel.
        bool ok = false;
        chosen = QFontDialog::getFont(&ok, initial, owner, tr("Select Font"));
        return ok;
    };
    buildForm();
    // Read after buildForm has set the full size and before the handler below may shrink it; both
    // heights the check box switches between come from here.
    dialogHeight = height();
    minDialogHeight = dialogHeight - kCustomHeight;
    setWindowTitle(tr("Text edit"));
    textEdit->setText(text);
    customParamsCB->setChecked(customSettings);
    setButtonsAppearance();
    // setChecked does not emit clicked, so the handler is called directly to show or hide the
    // properties and fix the height. Nobody can be connected to the new dialog yet, so this first
    // settingsChanged goes unheard.
    on_customParamsCB_clicked();
    textEdit->setFocus();
}

void PageTextEditDialog::buildForm()
{
    setObjectName(QStringLiteral("PageTextEditDialog"));
    resize(kFormWidth, kFormHeight);
    auto* main = new QVBoxLayout(this);
    main->setSpacing(9);
    main->setContentsMargins(6, main->contentsMargins().top(), 6, main->contentsMargins().bottom());
    auto* textRow = new QVBoxLayout;
    textRow->setSpacing(3);
    auto* textLabel = new QLabel(tr("Text:"), this);
    textLabel->setObjectName(QStringLiteral("label_6"));
    textLabel->setMaximumHeight(20);
    textEdit = new QLineEdit(this);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    textRow->addWidget(textLabel);
    textRow->addWidget(textEdit);
    main->addLayout(textRow);
    customParamsCB = new QCheckBox(tr("Custom properties:"), this);
    customParamsCB->setObjectName(QStringLiteral("customParamsCB"));
    main->addWidget(customParamsCB);

    customBox = new QGroupBox(this);
    customBox->setObjectName(QStringLiteral("customBox"));
    auto* boxLayout = new QVBoxLayout(customBox);
    boxLayout->setSpacing(0);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    auto* customWidget = new QWidget(customBox);
    customWidget->setObjectName(QStringLiteral("customWidget"));
    auto* rows = new QVBoxLayout(customWidget);
    rows->setSpacing(9);
    rows->setContentsMargins(6, 9, 6, 9);
    // Adds a label above a button. The button pointer is taken by reference, so the call fills in
    // the member that the slots use later.
    const auto pair = [&](const char* labelName, const QString& text, QPushButton*& button, const char* buttonName) {
        auto* row = new QVBoxLayout;
        row->setSpacing(3);
        auto* label = new QLabel(text, customWidget);
        label->setObjectName(QLatin1String(labelName));
        button = new QPushButton(customWidget);
        button->setObjectName(QLatin1String(buttonName));
        row->addWidget(label);
        row->addWidget(button);
        rows->addLayout(row);
    };
    pair("label", tr("Font:"), fontButton, "fontButton");
    pair("label_2", tr("Text color:"), textColorButton, "textColorButton");
    pair("label_3", tr("Background color:"), bckgColorButton, "bckgColorButton");
    auto* maskRow = new QHBoxLayout;
    maskEnabledCB = new QCheckBox(tr("Mask"), customWidget);
    maskEnabledCB->setObjectName(QStringLiteral("maskEnabledCB"));
    maskRow->addWidget(maskEnabledCB);
    rows->addLayout(maskRow);
    rows->addItem(new QSpacerItem(258, 58, QSizePolicy::Minimum, QSizePolicy::Expanding));
    boxLayout->addWidget(customWidget);
    main->addWidget(customBox);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttons->setObjectName(QStringLiteral("buttonBox"));
    main->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(textColorButton, &QPushButton::clicked, this, &PageTextEditDialog::on_textColorButton_clicked);
    connect(bckgColorButton, &QPushButton::clicked, this, &PageTextEditDialog::on_bckgColorButton_clicked);
    connect(fontButton, &QPushButton::clicked, this, &PageTextEditDialog::on_fontButton_clicked);
    // The check boxes are connected through clicked and the text through textEdited, which fire
    // for user input only. Values set from code, as in setButtonsAppearance, therefore cause no
    // signals and no loops.
    connect(maskEnabledCB, &QCheckBox::clicked, this, &PageTextEditDialog::on_maskEnabledCB_clicked);
    connect(customParamsCB, &QCheckBox::clicked, this, &PageTextEditDialog::on_customParamsCB_clicked);
    connect(textEdit, &QLineEdit::textEdited, this, &PageTextEditDialog::on_textEdit_textEdited);
}

void PageTextEditDialog::setPickers(ColorPicker color, FontPicker font)
{
    // Replaces both pickers together. Neither may be empty, since the slots call them unchecked
    // and an empty std::function throws.
    pickColor = std::move(color);
    pickFont = std::move(font);
}

QString PageTextEditDialog::getPageText() const
{
    return textEdit->text();
}

QString PageTextEditDialog::colorStyle(const QColor& c)
{
    // Orange (255, 128, 0) gives "* { background-color: rgb(255,128,0) } ". Alpha is not written,
    // so the button shows the colour as opaque.
    return QStringLiteral("* { background-color: rgb(") + QString::number(c.red()) + QLatin1Char(',')
        + QString::number(c.green()) + QLatin1Char(',') + QString::number(c.blue()) + QStringLiteral(") } ");
}

void PageTextEditDialog::setButtonsAppearance()
{
    // Shows the private copy in the widgets; call it after changing the copy, or the buttons keep
    // the old colours and caption.
    textColorButton->setStyleSheet(colorStyle(settings.textColor));
    bckgColorButton->setStyleSheet(colorStyle(settings.textBackgroundColor));
    fontButton->setText(settings.textFont.family() + QLatin1Char(',') + QString::number(settings.pointFontSize));
    maskEnabledCB->setChecked(settings.textMask);
}

void PageTextEditDialog::on_textColorButton_clicked()
{
    const QColor c = pickColor(settings.textColor, this);
    // An invalid colour means the picker was cancelled. Choosing the same colour again is dropped
    // too, so the receiver gets no needless change.
    if (!c.isValid() || c == settings.textColor)
        return;
    settings.textColor = c;
    setButtonsAppearance();
    emit settingsChanged(customParamsCB->isChecked(), settings);
}

void PageTextEditDialog::on_bckgColorButton_clicked()
{
    const QColor c = pickColor(settings.textBackgroundColor, this);
    if (!c.isValid() || c == settings.textBackgroundColor)
        return;
    settings.textBackgroundColor = c;
    setButtonsAppearance();
    emit settingsChanged(customParamsCB->isChecked(), settings);
}

void PageTextEditDialog::on_fontButton_clicked()
{
    QFont chosen;
    if (!pickFont(settings.textFont, this, chosen) || chosen == settings.textFont)
        return;
    settings.textFont = chosen;
    // The size is also kept outside the font and the button caption is built from it, so both
    // fields have to change together.
    settings.pointFontSize = chosen.pointSize();
    setButtonsAppearance();
    emit settingsChanged(customParamsCB->isChecked(), settings);
}

void PageTextEditDialog::on_maskEnabledCB_clicked()
{
    // Only a real difference from the stored mask is reported. No refresh is needed, as the check
    // box already shows the new state.
    if (maskEnabledCB->isChecked() == settings.textMask)
        return;
    settings.textMask = maskEnabledCB->isChecked();
    emit settingsChanged(customParamsCB->isChecked(), settings);
}

void PageTextEditDialog::on_customParamsCB_clicked()
{
    const bool custom = customParamsCB->isChecked();
    customBox->setVisible(custom);
    const int h = custom ? dialogHeight : minDialogHeight;
    if (custom)
        setButtonsAppearance();
    resize(width(), h);
    // Sets the minimum and maximum size together, so the user cannot drag the dialog to another
    // size; each toggle replaces the limits of the one before.
    setFixedSize(width(), h);
    // Sent for both states: on unchecking, the receiver gets false along with the custom values,
    // which the dialog keeps for a later re-check.
    emit settingsChanged(custom, settings);
}

void PageTextEditDialog::on_textEdit_textEdited(const QString& text)
{
    emit textChanged(text);
}
