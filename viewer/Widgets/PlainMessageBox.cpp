#include "Widgets/PlainMessageBox.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"

#include <QInputDialog>
#include <QLabel>
#include <QTextDocument>

namespace {

// Qt's object name of the informative line's label.
constexpr const char* kInformativeLabel = "qt_msgbox_informativelabel";

void makeLabelsPlain(QWidget& parent, const char* name = nullptr)
{
    for (QLabel* label : parent.findChildren<QLabel*>(name ? QString::fromLatin1(name) : QString()))
        label->setTextFormat(Qt::PlainText);
}

} // namespace

PlainMessageBox::PlainMessageBox(QWidget* parent, Icon icon, const QString& title, const QString& text,
                                 StandardButtons buttons)
    : QMessageBox(parent)
{
    // Before the first text: the box lays out its label as soon as a text is set.
    setTextFormat(Qt::PlainText);
    setIcon(icon);
    setWindowTitle(LocalPath::shownText(title));
    // A file name holding the bytes of the desktop's own 8-bit encoding shows in it; a failure
    // that still names where in the code it was found is said in words.
    setText(LocalPath::shownText(userErrorText(text)));
    setStandardButtons(buttons);
}

void PlainMessageBox::setInformativeText(const QString& given)
{
    const QString text = LocalPath::shownText(userErrorText(given));
    if (!text.isEmpty()) {
        // A blank makes the label without anything to load; the text follows in plain.
        QMessageBox::setInformativeText(QStringLiteral(" "));
        makeLabelsPlain(*this, kInformativeLabel);
        if (findChildren<QLabel*>(QString::fromLatin1(kInformativeLabel)).isEmpty()) {
            // Another Qt names its label otherwise: the text escaped shows as it stands all the same.
            QMessageBox::setInformativeText(Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
            return;
        }
    }
    QMessageBox::setInformativeText(text);
}

QMessageBox::StandardButton PlainMessageBox::run(QWidget* parent, Icon icon, const QString& title,
                                                 const QString& text, StandardButtons buttons,
                                                 StandardButton defaultButton, const QString& informativeText)
{
    PlainMessageBox box(parent, icon, title, text, buttons);
    box.setInformativeText(informativeText);
    if (defaultButton != NoButton)
        box.setDefaultButton(defaultButton);
    return StandardButton(box.exec());
}

std::optional<QString> askPlainText(QWidget* parent, const QString& title, const QString& label,
                                    const QString& proposal)
{
    QInputDialog dialog(parent);
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(title);
    // The dialog makes its label with the first text: a blank, then the text in plain.
    dialog.setLabelText(QStringLiteral(" "));
    makeLabelsPlain(dialog);
    dialog.setLabelText(LocalPath::shownText(label));
    dialog.setTextValue(proposal);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return text;
    return Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}
