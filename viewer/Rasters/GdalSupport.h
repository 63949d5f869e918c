#pragma once
// Small helpers over GDAL's C interface for this folder: drivers registered once, GDAL's
// messages kept off the console while we read them ourselves, a dataset closed with its
// scope, and a fractional source window read into a block. Any thread: GDAL's error state
// is per thread, and each dataset is used by one thread at a time.
#include <QString>

#include <gdal.h>

namespace Gdal {

// Registers the GDAL drivers this program reads once per process (Common/GdalInput.h).
void ensureDrivers();

// GDAL's messages go to CPLGetLastErrorMsg only, for this thread and this scope.
class QuietErrors {
public:
    QuietErrors();
    ~QuietErrors();
    QuietErrors(const QuietErrors&) = delete;
    QuietErrors& operator=(const QuietErrors&) = delete;
};

// A user's raster opened read-only with the drivers of its suffix only (Common/GdalInput.h),
// closed with its scope.
class Dataset {
public:
    explicit Dataset(const QString& path);
    ~Dataset() { close(); }
    Dataset(const Dataset&) = delete;
    Dataset& operator=(const Dataset&) = delete;

    explicit operator bool() const { return ds != nullptr; }
    GDALDatasetH handle() const { return ds; }
    GDALDatasetH release();
    void close();
    // Why the file did not open, naming it; empty when it did.
    const QString& why() const { return m_why; }
    // Why it opened without the coordinate system one of its files holds, naming both; empty when
    // it did not.
    const QString& withoutSystem() const { return m_withoutSystem; }

private:
    GDALDatasetH ds = nullptr;
    QString m_why;
    QString m_withoutSystem;
};

// A source window of fractional image pixels, read resampled (nearest) into a block of
// bytes, one band at a time.
class Window {
public:
    Window(double x, double y, double w, double h, int imageCols, int imageRows);
    // pixelSpace and lineSpace in bytes; false on a failed read (CPLGetLastErrorMsg says why).
    bool read(GDALRasterBandH band, void* block, int blockCols, int blockRows, long pixelSpace,
              long lineSpace) const;
    // The band's values as packed floats, whatever its type.
    bool readValues(GDALRasterBandH band, float* block, int blockCols, int blockRows) const;
    // Several bands in one read: band bandMap[i] into the bytes at block + i * bandSpace.
    bool read(GDALDatasetH ds, int bandCount, int* bandMap, void* block, int blockCols, int blockRows,
              long pixelSpace, long lineSpace, long bandSpace) const;
    // Whether a block of blockCols x blockRows pixels has fewer columns or rows than the window.
    bool shrinks(int blockCols, int blockRows) const { return blockCols < cols || blockRows < rows; }

private:
    GDALRasterIOExtraArg extraArg() const;

    double x, y, w, h;
    int col0, row0, cols, rows;
};

} // namespace Gdal
