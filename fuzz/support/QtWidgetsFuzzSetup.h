#pragma once
// For targets that build widgets (inspectors, docks): one application object with widgets
// for the process, on the offscreen platform (no display), and Qt's messages silenced as in
// QtFuzzSetup.h. Call from LLVMFuzzerInitialize; link Qt6::Widgets.
#include <QApplication>

namespace vxfuzz {

inline void setUpQtWidgets()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace vxfuzz
