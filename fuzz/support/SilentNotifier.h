#pragma once
// A notifier that keeps nothing, for targets whose readers report to the user: what they say
// is not what a target checks.
#include "Common/INotifier.h"

namespace vxfuzz {

class SilentNotifier : public INotifier {
public:
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(MessageKind, const QString&, const QString&) override {}
};

} // namespace vxfuzz
