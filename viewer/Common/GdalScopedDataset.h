#pragma once
// A raster opened through GDAL that carries the set of files its open was allowed to read
// (Common/GdalOpenScope.h) for as long as it is open: every call made on it, its bands, their
// overviews and masks, on whichever thread, runs with that set on the thread, and so does
// its close. GDAL loads much only when first asked (an ERDAS ".aux"'s spill file when a block
// of its overviews is read, a mask, an overview file, anything a later GDAL loads lazily):
// whatever it is, it is held to the raster's own files, not to whatever the thread allows
// outside an open. Used by one thread at a time, as any GDAL dataset. For GdalInput only.

#include "Common/GdalOpenScope.h"

#include <memory>

// As gdal.h declares it, so that this header needs no GDAL headers.
typedef void* GDALDatasetH;

namespace GdalScopedDataset {

// `opened` (a raster, opened in a scope of `set`) handed out with its set: closing the handle
// (GDALClose) closes `opened` within the set. Null when `opened` is null.
GDALDatasetH wrap(GDALDatasetH opened, std::shared_ptr<GdalOpenScope::State> set);

} // namespace GdalScopedDataset
