// Layered chunk layout (compressor 3, item version 3, point formats 6-10): the
// first point raw, the chunk's point count, the byte size of every layer, then
// the layers. Each layer is its own arithmetic stream over one group of fields,
// and a layer whose fields never change in the chunk is left out (size 0).
// Points carry a scanner channel; each channel predicts from its own context.
#include "laz/detail/ChunkCoders.h"

#include "laz/detail/CodecSupport.h"
#include "laz/detail/LayeredItems.h"

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace vx::laz::detail {
namespace {

std::vector<std::unique_ptr<LayeredItemDecoder>> makeDecoders(const LazVlr& vlr)
{
    std::vector<std::unique_ptr<LayeredItemDecoder>> items;
    for (const auto& it : vlr.items) {
        switch (it.type) {
        case LazItemType::Point14: items.push_back(makePoint14Decoder()); break;
        case LazItemType::Rgb14: items.push_back(makeColourDecoder(false)); break;
        case LazItemType::RgbNir14: items.push_back(makeColourDecoder(true)); break;
        case LazItemType::Byte14: items.push_back(makeBytes14Decoder(it.size)); break;
        case LazItemType::WavePacket14: items.push_back(makeWavePacket14Decoder()); break;
        default:
            throw std::runtime_error("item type " + std::to_string(unsigned(it.type))
                                     + " does not belong in a layered chunk");
        }
    }
    return items;
}

std::vector<std::unique_ptr<LayeredItemEncoder>> makeEncoders(const LazVlr& vlr)
{
    std::vector<std::unique_ptr<LayeredItemEncoder>> items;
    for (const auto& it : vlr.items) {
        switch (it.type) {
        case LazItemType::Point14: items.push_back(makePoint14Encoder()); break;
        case LazItemType::Rgb14: items.push_back(makeColourEncoder(false)); break;
        case LazItemType::RgbNir14: items.push_back(makeColourEncoder(true)); break;
        case LazItemType::Byte14: items.push_back(makeBytes14Encoder(it.size)); break;
        case LazItemType::WavePacket14: items.push_back(makeWavePacket14Encoder()); break;
        default:
            throw std::runtime_error("item type " + std::to_string(unsigned(it.type))
                                     + " does not belong in a layered chunk");
        }
    }
    return items;
}

} // namespace

void decodeLayeredChunk(const LazVlr& vlr, const uint8_t* data, size_t size, uint64_t count, uint8_t* out)
{
    const size_t recordLength = vlr.recordLength();
    if (size < recordLength + 4)
        throw std::runtime_error("chunk has " + std::to_string(size) + " bytes, less than its raw first point");
    std::memcpy(out, data, recordLength);
    size_t pos = recordLength;
    const uint32_t stored = load<uint32_t>(data + pos);
    pos += 4;
    if (stored != count)
        throw std::runtime_error("chunk says it holds " + std::to_string(stored) + " points, the chunk table "
                                 + std::to_string(count));
    if (count == 1)
        return;

    auto items = makeDecoders(vlr);
    size_t layerTotal = 0;
    for (const auto& it : items)
        layerTotal += it->layerCount();
    if (size - pos < 4 * layerTotal)
        throw std::runtime_error("chunk ends inside its layer sizes");
    std::vector<LayerSpan> spans(layerTotal);
    uint64_t layerPos = pos + 4 * layerTotal;
    for (size_t l = 0; l < layerTotal; ++l) {
        spans[l].size = load<uint32_t>(data + pos + 4 * l);
        if (spans[l].size > size - layerPos)
            throw std::runtime_error("layer " + std::to_string(l) + " of " + std::to_string(spans[l].size)
                                     + " bytes runs past the end of the chunk");
        spans[l].data = data + layerPos;
        layerPos += spans[l].size;
    }

    uint32_t context = 0;
    std::vector<size_t> offsets;
    size_t offset = 0, layer = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(out + offset, spans.data() + layer, context);
        offset += vlr.items[i].size;
        layer += items[i]->layerCount();
    }
    uint8_t* record = out;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->read(record + offsets[i], context);
    }
}

void encodeLayeredChunk(const LazVlr& vlr, const uint8_t* records, uint64_t count, std::vector<uint8_t>& out)
{
    const size_t recordLength = vlr.recordLength();
    out.insert(out.end(), records, records + recordLength);
    uint8_t word[4];
    store<uint32_t>(word, uint32_t(count));
    out.insert(out.end(), word, word + 4);

    auto items = makeEncoders(vlr);
    uint32_t context = 0;
    std::vector<size_t> offsets;
    size_t offset = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        offsets.push_back(offset);
        items[i]->init(records + offset, context);
        offset += vlr.items[i].size;
    }
    const uint8_t* record = records;
    for (uint64_t p = 1; p < count; ++p) {
        record += recordLength;
        for (size_t i = 0; i < items.size(); ++i)
            items[i]->write(record + offsets[i], context);
    }
    std::vector<FinishedLayer> layers;
    for (auto& it : items)
        it->finish(layers);
    for (const auto& l : layers) {
        store<uint32_t>(word, l.stored ? uint32_t(l.bytes.size()) : 0u);
        out.insert(out.end(), word, word + 4);
    }
    for (const auto& l : layers)
        if (l.stored)
            out.insert(out.end(), l.bytes.begin(), l.bytes.end());
}

} // namespace vx::laz::detail
