/*
 * Registers by name the types Qt has to copy and destroy when it queues a signal's arguments for
 * another thread.
 */
#include "Rasters/RasterProvider.h"

#include "VelkorGeometry/CVector2d.h"

namespace Rasters {

void registerMetaTypes()
{
    qRegisterMetaType<TileCoords>("TileCoords");
    qRegisterMetaType<QList<TileCoords>>("QList<TileCoords>");
    qRegisterMetaType<RasterProviderPtr>("RasterProviderPtr");
    qRegisterMetaType<ImagePtr>("ImagePtr");
    qRegisterMetaType<CVector2d>("CVector2d");
}

} // namespace Rasters
