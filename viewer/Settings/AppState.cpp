#include "Settings/ViewerState.h"

// In its own file so that only programs that use the global build it: its construction
// prepares the cache root during static initialisation.
ViewerState appstate("viewer.cfg");
