#include "Common/ApplicationInfo.h"

namespace ApplicationInfo {

QString versionText()
{
    return QStringLiteral("0.1.0");
}

} // namespace ApplicationInfo
