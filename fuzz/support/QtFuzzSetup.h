#pragma once
// For targets that run Qt code: one application object for the process (settings, text
// codecs and files expect one), and Qt's messages silenced (readers log every bad line,
// which would drown libFuzzer's own output). Call from LLVMFuzzerInitialize.
#include <QCoreApplication>

namespace vxfuzz {

// The process's application object of type App (QCoreApplication, or QGuiApplication and
// QApplication for targets that need them, with their headers), and Qt's messages silenced.
template <typename App = QCoreApplication>
inline void setUpQtApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static App app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

inline void setUpQt()
{
    setUpQtApplication();
}

} // namespace vxfuzz
