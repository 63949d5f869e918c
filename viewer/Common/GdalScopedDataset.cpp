#include "Common/GdalScopedDataset.h"

#include <gdal_priv.h>
#include <gdal_proxy.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>

namespace GdalScopedDataset {

namespace {

using Set = std::shared_ptr<GdalOpenScope::State>;

// A band of the raster, or one of its overviews or masks: every call GDAL forwards takes the
// band with the set put on the thread and gives it back with the set taken off. The bands it
// hands out (overviews, masks) are handed out so too; a band that maps its pixels into memory
// for reading later, outside any call, is not handed out.
class ScopedBand final : public GDALProxyRasterBand {
public:
    ScopedBand(GDALDataset* owner, int number, GDALRasterBand* underlying, Set set)
        : m_underlying(underlying), m_set(std::move(set))
    {
        poDS = owner;
        nBand = number;
        eAccess = GA_ReadOnly;
        eDataType = underlying->GetRasterDataType();
        nRasterXSize = underlying->GetXSize();
        nRasterYSize = underlying->GetYSize();
        underlying->GetBlockSize(&nBlockXSize, &nBlockYSize);
    }

    GDALRasterBand* GetOverview(int i) override { return scoped(GDALProxyRasterBand::GetOverview(i)); }
    GDALRasterBand* GetRasterSampleOverview(GUIntBig pixels) override
    {
        return scoped(GDALProxyRasterBand::GetRasterSampleOverview(pixels));
    }
    GDALRasterBand* GetMaskBand() override { return scoped(GDALProxyRasterBand::GetMaskBand()); }
    CPLVirtualMem* GetVirtualMemAuto(GDALRWFlag, int*, GIntBig*, char**) override { return nullptr; }
    // What GDAL's proxy leaves to the band's own defaults (all of it data, no no-data value of
    // 64 bits, blocks in any order): the raster's own answers, within its set.
    int64_t GetNoDataValueAsInt64(int* success) override
    {
        const Within within(*this);
        return m_underlying->GetNoDataValueAsInt64(success);
    }
    uint64_t GetNoDataValueAsUInt64(int* success) override
    {
        const Within within(*this);
        return m_underlying->GetNoDataValueAsUInt64(success);
    }
    GDALSuggestedBlockAccessPattern GetSuggestedBlockAccessPattern() const override
    {
        const Within within(*this);
        return m_underlying->GetSuggestedBlockAccessPattern();
    }

protected:
    int IGetDataCoverageStatus(int x, int y, int cols, int rows, int stopAt, double* percent) override
    {
        const Within within(*this);
        return m_underlying->GetDataCoverageStatus(x, y, cols, rows, stopAt, percent);
    }
    GDALRasterBand* RefUnderlyingRasterBand() const override
    {
        GdalOpenScope::enter(m_set.get());
        return m_underlying;
    }
    void UnrefUnderlyingRasterBand(GDALRasterBand*) const override { GdalOpenScope::leave(); }

private:
    // The set on the thread for the time of one call made on the band.
    struct Within {
        explicit Within(const ScopedBand& band) { GdalOpenScope::enter(band.m_set.get()); }
        ~Within() { GdalOpenScope::leave(); }
        Within(const Within&) = delete;
        Within& operator=(const Within&) = delete;
    };

    // The band GDAL handed out, with the set; the same object for the same band. GDAL keeps
    // a dataset's overviews and masks for as long as the dataset is open.
    GDALRasterBand* scoped(GDALRasterBand* band)
    {
        if (!band)
            return nullptr;
        if (band == m_underlying)
            return this;
        std::unique_ptr<ScopedBand>& made = m_handedOut[band];
        if (!made)
            made = std::make_unique<ScopedBand>(nullptr, band->GetBand(), band, m_set);
        return made.get();
    }

    GDALRasterBand* m_underlying;
    Set m_set;
    std::map<GDALRasterBand*, std::unique_ptr<ScopedBand>> m_handedOut;
};

class ScopedDataset final : public GDALProxyDataset {
public:
    ScopedDataset(GDALDataset* underlying, Set set) : m_underlying(underlying), m_set(std::move(set))
    {
        nRasterXSize = underlying->GetRasterXSize();
        nRasterYSize = underlying->GetRasterYSize();
        eAccess = GA_ReadOnly;
        SetDescription(underlying->GetDescription());
        for (int b = 1; b <= underlying->GetRasterCount(); ++b)
            SetBand(b, new ScopedBand(this, b, underlying->GetRasterBand(b), m_set));
    }

    ~ScopedDataset() override
    {
        // The bands go first, while what they stand for is there; the raster closes within its
        // set (a driver may write or read a sidecar as it closes).
        const GdalOpenScope within(m_set);
        for (int b = 0; b < nBands; ++b) {
            delete papoBands[b];
            papoBands[b] = nullptr;
        }
        GDALClose(GDALDataset::ToHandle(m_underlying));
    }

    // A driver's own objects would be used outside any call made here.
    void* GetInternalHandle(const char*) override { return nullptr; }

protected:
    GDALDataset* RefUnderlyingDataset() const override
    {
        GdalOpenScope::enter(m_set.get());
        return m_underlying;
    }
    void UnrefUnderlyingDataset(GDALDataset*) const override { GdalOpenScope::leave(); }

private:
    GDALDataset* m_underlying;
    Set m_set;
};

} // namespace

GDALDatasetH wrap(GDALDatasetH opened, std::shared_ptr<GdalOpenScope::State> set)
{
    if (!opened)
        return nullptr;
    return GDALDataset::ToHandle(new ScopedDataset(GDALDataset::FromHandle(opened), std::move(set)));
}

} // namespace GdalScopedDataset
