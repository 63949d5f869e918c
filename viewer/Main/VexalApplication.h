#pragma once
// The viewer's application object. Its additions to QApplication: the C library's number and
// character rules held to C as soon as QApplication has set them from the desktop
// (NumberText::holdCLocale), and the last net for exceptions: one derived from std::exception
// that escapes an event handler or a slot is logged as "ERROR:" with its text in the user's
// words (Common/ErrorText.h) and the event counts as not handled, so the program goes on with
// the next event. Other exceptions are not caught here. GUI thread only.
#include <QApplication>

class VexalApplication : public QApplication {
    Q_OBJECT
public:
    VexalApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};
