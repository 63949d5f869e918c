#include "Common/LogCategories.h"

// Every level is on in the category itself: programs quiet the debug lines by rule, so that
// tests and tools that capture messages still see them.
Q_LOGGING_CATEGORY(lcCore, "vexal.core")
Q_LOGGING_CATEGORY(lcCache, "vexal.cache")
Q_LOGGING_CATEGORY(lcConversion, "vexal.conversion")
Q_LOGGING_CATEGORY(lcRender, "vexal.render")
Q_LOGGING_CATEGORY(lcWindow, "vexal.window")
Q_LOGGING_CATEGORY(lcWms, "vexal.wms")
