#pragma once
// The stand-ins of the parts of later subsystems that the window's actions reach: until a
// subsystem installs its part, a tool or dialog of it says on the status line that it is
// not available. GUI thread only.
#include "Main/IWindowParts.h"

#include "Common/INotifier.h"

#include <QCoreApplication>
#include <QDialog>

class WindowPartStandIns : public IHotKeysDialogSource {
public:
    explicit WindowPartStandIns(INotifier& notifier) : m_notifier(notifier) {}

    // IHotKeysDialogSource
    QDialog* hotKeysDialog() override
    {
        missing(QT_TR_NOOP("Hot keys"));
        return nullptr;
    }

private:
    void missing(const char* function)
    {
        m_notifier.showStatus(QCoreApplication::translate("MainWindow", "%1: not available in this version")
                                  .arg(QCoreApplication::translate("MainWindow", function)),
                              mlWarning);
    }

    INotifier& m_notifier;
};
