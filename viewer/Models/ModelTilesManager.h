#pragma once
// The filled tiles of one model, oldest first, and the memory relief that clears the
// oldest ones while physical memory runs short. No signal is sent for a tile it clears:
// its buffer gets a new id and is simply no longer among the filled tiles the worker
// reports. The model worker's thread only.
#include "Common/MemManager.h"
#include "Models/ModelTiles.h"

#include <QQueue>

class ModelTilesManager {
public:
    // Tiles are freed while less than this is available.
    static constexpr quint64 kMinAvailableMemory = 512ull * 1024 * 1024;

    // memInfoPath names the kernel's memory report (tests hand in their own).
    explicit ModelTilesManager(const QString& memInfoPath = QStringLiteral("/proc/meminfo"));

    void tileFilled(const ModelTilePtr& tile) { tilesQueue.enqueue(tile); }
    void tileAboutToBeCleared(const ModelTilePtr& tile);
    void allTilesAboutToBeCleared() { tilesQueue.clear(); }
    void checkMemory();
    int queuedTiles() const { return int(tilesQueue.size()); }
    MemManager& memory() { return memManager; }

private:
    QQueue<ModelTilePtr> tilesQueue;
    MemManager memManager;
};
