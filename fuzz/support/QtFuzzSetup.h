#pragma once
// For targets that run Qt code: one application object for the process (settings, text
// codecs and files expect one), and Qt's messages silenced (readers log every bad line,
// which would drown libFuzzer's own output). Call from LLVMFuzzerInitialize.
#include <QCoreApplication>

namespace vxfuzz {

inline void setUpQt()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
}

} // namespace vxfuzz
