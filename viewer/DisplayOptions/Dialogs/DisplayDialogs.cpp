/*
 * Asks the user for colours, paths and yes or no answers through Qt dialogs, and shows messages,
 * handing back plain values. Nothing is kept between calls. A cancelled path dialog gives an empty
 * string and a cancelled colour dialog an invalid colour, so callers have to test the result
 * before using it.
 */
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "Widgets/PlainMessageBox.h"

#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QPushButton>

QColor DisplayDialogs::chooseColor(QWidget* parent, const QColor& initial, bool withAlpha)
{
    return QColorDialog::getColor(initial, parent, QString(),
                                  withAlpha ? QColorDialog::ShowAlphaChannel : QColorDialog::ColorDialogOptions());
}

QString DisplayDialogs::openFile(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filter)
{
    return QFileDialog::getOpenFileName(parent, title, directory, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString DisplayDialogs::saveFile(QWidget* parent, const QString& title, const QString& directory,
                                 const QString& filter, const QString& suffix)
{
    // A dialog object is built because the static save function takes no default suffix. With the
    // suffix "txt", a typed name "roads" comes back as "roads.txt".
    QFileDialog dialog(parent, title, directory, filter);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(suffix);
    // Selected files can be listed even after a cancel, so the result code is tested first.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString DisplayDialogs::chooseDirectory(QWidget* parent, const QString& title, const QString& directory)
{
    QFileDialog dialog(parent, title, directory);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Directory mode makes the dialog return a folder instead of a file.
    dialog.setFileMode(QFileDialog::Directory);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool DisplayDialogs::askYesNo(QWidget* parent, const QString& title, const QString& text)
{
    PlainMessageBox box(parent, QMessageBox::Warning, title, text);
    QPushButton* yes = box.addButton(QObject::tr("Yes"), QMessageBox::YesRole);
    box.addButton(QObject::tr("No"), QMessageBox::NoRole);
    box.exec();
    // Comparing with the Yes button makes closing the box by other means count as No.
    return box.clickedButton() == yes;
}

void DisplayDialogs::message(QWidget* parent, MessageKind kind, const QString& title, const QString& text)
{
    // Critical and Error look the same to the user. There is no default branch, so a new kind
    // shows nothing until it gets a case here.
    switch (kind) {
    case MessageKind::Warning: PlainMessageBox::run(parent, QMessageBox::Warning, title, text); break;
    case MessageKind::Critical:
    case MessageKind::Error: PlainMessageBox::run(parent, QMessageBox::Critical, title, text); break;
    case MessageKind::Information: PlainMessageBox::run(parent, QMessageBox::Information, title, text); break;
    case MessageKind::Plain: PlainMessageBox::run(parent, QMessageBox::NoIcon, title, text); break;
    }
}

int DisplayDialogs::exec(QDialog& dialog)
{
    // Blocks until the dialog closes and returns its result code; the dialog stays the caller's.
    return dialog.exec();
}
