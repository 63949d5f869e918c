/*
 * Holds the one definition behind the category that EditLog.h declares.
 */
#include "PointsSelection/EditLog.h"

Q_LOGGING_CATEGORY(lcEdit, "vexal.edit")
