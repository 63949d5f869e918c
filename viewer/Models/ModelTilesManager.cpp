/*
 * Clears the tiles that were filled earliest, one at a time, until enough memory is available or
 * no filled tile remains.
 */
#include "Models/ModelTilesManager.h"

ModelTilesManager::ModelTilesManager(const QString& memInfoPath) : memManager(memInfoPath) {}

void ModelTilesManager::tileAboutToBeCleared(const ModelTilePtr& tile)
{
    // A tile that is not queued is passed over.
    const qsizetype at = tilesQueue.indexOf(tile);
    if (at >= 0)
        tilesQueue.removeAt(at);
}

void ModelTilesManager::checkMemory()
{
    while (!tilesQueue.isEmpty() && memManager.GetAvailableMemory() < kMinAvailableMemory)
        tilesQueue.dequeue()->getTrianglesBuffer().clear();
}
