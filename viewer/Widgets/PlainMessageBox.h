#pragma once
// The one way the viewer and the server plug-in build a message box, a question or a text
// prompt: every text in it is shown as plain text. Their texts carry file names, hosts and
// layer names from outside, and Qt shows a text that looks like HTML as rich text: an
// "<img src='...'>" in a project's cloud path would make Qt open that file on the GUI thread
// while it lays the box out (a pipe holds the window for good). QMessageBox's static
// functions decide the format by the text, so they are not used (tests/scripts check this).
// A file name in a text that holds bytes of the desktop's own 8-bit encoding
// (LocalPath) is shown decoded in it ("Ölçüm/maß.las"), and a failure's text in the user's
// words (Common/ErrorText.h): no class of ours, memory short as memory. GUI thread only.
#include <QMessageBox>
#include <QString>

#include <optional>

class PlainMessageBox : public QMessageBox {
public:
    PlainMessageBox(QWidget* parent, Icon icon, const QString& title, const QString& text,
                    StandardButtons buttons = NoButton);

    // QMessageBox's makes its label with the first text and decides the format by it; this
    // one makes the label plain before any text reaches it.
    void setInformativeText(const QString& text);

    // A box run modally: the icon, the title, the text, an informative text under it (none
    // when empty) and the buttons; returns the button pressed (Escape: the escape button Qt
    // chooses, as for QMessageBox's own boxes).
    static StandardButton run(QWidget* parent, Icon icon, const QString& title, const QString& text,
                              StandardButtons buttons = Ok, StandardButton defaultButton = NoButton,
                              const QString& informativeText = QString());
};

// A one-line text asked of the user under `label` (plain text); empty when cancelled.
std::optional<QString> askPlainText(QWidget* parent, const QString& title, const QString& label,
                                    const QString& proposal = QString());

// Text from outside for a tooltip, which Qt always shows as rich text when it looks like
// HTML: escaped, so that it shows as it stands.
QString plainToolTip(const QString& text);
