#pragma once
// The category of the debug lines of selecting and editing points ("vexal.edit"): counts of
// points examined and selected, the times of the steps, markers created and removed.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcEdit)
