// The plug-in's one export: the viewer resolves it by name after loading the library.
#include "serverplugin/VexalPP_VexalServerManager.h"

extern "C" Q_DECL_EXPORT cGenericPointsProvider* getVexalPointProvider(QString a_locale, QWidget* a_parent)
{
    Q_UNUSED(a_locale)
    Q_UNUSED(a_parent)
    return new VexalPP_VexalServerManager;
}
