#include "Common/ScopedInfo.h"

#include "Common/Logging.h"
#include "Common/LogCategories.h"

#include <QDebug>

ScopedInfo::ScopedInfo(QString text, short lvl)
    : text(std::move(text))
    , lvl(lvl)
{
    trace("beg");
}

ScopedInfo::~ScopedInfo()
{
    trace("fin");
}

void ScopedInfo::trace(const char* phase) const
{
    if (lvl < kTraceThreshold)
        return;
    qCDebug(lcCore).noquote().nospace() << "[0x" << getThreadId() << "] [" << phase << "] - " << text;
}
