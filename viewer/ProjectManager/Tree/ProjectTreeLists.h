#pragma once
// The data lists the project tree's groups show, one per group; a group without a list
// stays empty. The panel passes the application state's lists. GUI thread only.
class ListEntries;
class SrcEntries;
class VexalServerConnectionInfos;

struct ProjectTreeLists {
    ListEntries* clouds = nullptr;                   // "Point Clouds"
    ListEntries* downloads = nullptr;                // "Server downloads"
    ListEntries* rasters = nullptr;                  // "Raster data"
    SrcEntries* wmsSources = nullptr;                // "WMS Sources"
    VexalServerConnectionInfos* connections = nullptr; // "Server connections"
};
