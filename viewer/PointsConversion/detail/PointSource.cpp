#include "PointsConversion/detail/PointSource.h"

PointSource::PointSource(bool readAhead) : m_readAhead(readAhead) {}

PointSource::~PointSource() = default;

void PointSource::start()
{
    m_reading = true;
    if (m_readAhead)
        m_prefetcher = std::make_unique<BlockPrefetcher>([this](SSourceBlock& block) { return fill(block); });
}

const SSourceBlock* PointSource::next()
{
    if (m_prefetcher)
        return m_prefetcher->next();
    return m_reading && fill(m_block) ? &m_block : nullptr;
}

void PointSource::finish()
{
    m_reading = false;
    m_prefetcher.reset();
}
