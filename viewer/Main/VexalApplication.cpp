#include "Main/VexalApplication.h"

#include <QDebug>

#include <exception>

VexalApplication::VexalApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

bool VexalApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        qCritical().noquote() << "ERROR:" << e.what();
        return false;
    }
}
