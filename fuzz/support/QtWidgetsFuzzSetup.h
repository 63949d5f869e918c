#pragma once
// For targets that build widgets (inspectors, docks): one application object with widgets
// for the process, on the offscreen platform (no display), and Qt's messages silenced as in
// QtFuzzSetup.h. Call from LLVMFuzzerInitialize; link Qt6::Widgets.
#include "support/QtFuzzSetup.h"

#include <QApplication>

namespace vxfuzz {

inline void setUpQtWidgets()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    setUpQtApplication<QApplication>();
}

} // namespace vxfuzz
