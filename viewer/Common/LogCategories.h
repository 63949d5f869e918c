#pragma once
// The categories of our debug lines: what the cube cache, the conversions, the drawing and
// the window say while they work. Those lines are for the log file, not for the terminal:
// a program switches them off at start (quietDebugLines, Common/Logging.h) and logging to a
// file switches them on; QT_LOGGING_RULES overrides both ("vexal.cache.debug=true"). Warnings
// and worse are the user's and always pass. Any thread.
#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcCore)       // "vexal.core": settings, file pools, memory, coordinate systems
Q_DECLARE_LOGGING_CATEGORY(lcCache)      // "vexal.cache": cube caches, their builder and shuffling, buffers
Q_DECLARE_LOGGING_CATEGORY(lcConversion) // "vexal.conversion": conversion jobs and the converter
Q_DECLARE_LOGGING_CATEGORY(lcRender)     // "vexal.render": the graphics-card probe, scenes and drawing
Q_DECLARE_LOGGING_CATEGORY(lcWindow)     // "vexal.window": start-up, the window, its views and panels
Q_DECLARE_LOGGING_CATEGORY(lcWms)        // "vexal.wms": WMS requests, replies and capabilities (secrets redacted)
