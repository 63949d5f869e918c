/*
 * Answers each dialog request at once with a fixed result and sends the texts to Qt's message log.
 * No call opens a window or waits, and no state is kept between calls, so the order of calls does
 * not matter. The shorter question and tell forward to the fuller methods, which do the logging.
 */
#include "Main/UnattendedDialogs.h"

#include "Common/ErrorText.h"

#include <QDebug>
#include <QDialog>

bool UnattendedDialogs::question(QWidget*, const QString& title, const QString& text, bool)
{
    qInfo().noquote() << "question answered Yes:" << title << text;
    return true;
}

bool UnattendedDialogs::allowConnection(QWidget*, const QString& title, const QString& text)
{
    qInfo().noquote() << "question answered No:" << title << text;
    return false;
}

void UnattendedDialogs::message(QWidget*, MessageKind kind, const QString& title, const QString& text)
{
    // What a box would show: the terminal of an unattended run reads as the window does.
    if (kind == MessageKind::Information || kind == MessageKind::Plain)
        qInfo().noquote() << "message:" << title << userErrorText(text);
    else
        qWarning().noquote() << "message:" << title << userErrorText(text);
}

bool UnattendedDialogs::ask(QWidget*, MessageKind, const QString& text, const QString& informativeText, bool)
{
    qInfo().noquote() << "question answered Yes:" << text << informativeText;
    return true;
}

void UnattendedDialogs::tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText)
{
    // The main text takes the title's place, so only the informative text passes through
    // userErrorText.
    message(parent, kind, text, informativeText);
}

int UnattendedDialogs::exec(QDialog&)
{
    // The dialog is never run; its caller sees the same result as after a cancel.
    return QDialog::Rejected;
}

QStringList UnattendedDialogs::getOpenFileNames(QWidget*, const QString&, const QString&, const QString&)
{
    return {};
}

bool UnattendedDialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    // The default passed here has no effect, since the four-argument form ignores it.
    return question(parent, title, text, true);
}

IProjectPanelDialogs::ReadErrorAnswer UnattendedDialogs::readError(QWidget*, const QString& text, bool)
{
    qWarning().noquote() << "message:" << userErrorText(text);
    return ReadErrorAnswer::Yes;
}

bool UnattendedDialogs::execCloudExport(CloudExportDialog&)
{
    return false;
}

std::optional<QString> UnattendedDialogs::getExportDestination(QWidget*, bool, const QString&, QString&)
{
    // No value means cancelled; the caller's suffix is left as it was.
    return std::nullopt;
}

void UnattendedDialogs::execCacheManager(CacheManagerDialog&) {}

bool UnattendedDialogs::showCloudProperties(QWidget*, const SCloudProperties&)
{
    return false;
}
