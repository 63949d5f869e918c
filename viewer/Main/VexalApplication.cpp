#include "Main/VexalApplication.h"

#include "Common/ErrorText.h"
#include "fileio/NumberText.h"

#include <QDebug>

#include <exception>

VexalApplication::VexalApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // QApplication has just set the C library's locale from the desktop; nothing else of the
    // program has run yet.
    NumberText::holdCLocale();
}

bool VexalApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // In the user's words (memory short as memory); the full text goes to the log.
        qCritical().noquote() << "ERROR:" << userErrorText(e);
        return false;
    }
}
