/*
 * Converts variable-length records between the struct and their stored bytes, and reads field
 * names out of an Extra Bytes payload. The fixed-width texts go through two helpers, one padding
 * with NULs and one stopping at the first NUL. Serializing rests on appendTo, which lets several
 * records be gathered in one buffer; the extended flag alone selects the header layout.
 */
#include "las/LasVlr.h"

#include "las/detail/ByteIo.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

template <std::size_t N>
std::string fixedText(const std::array<char, N>& field)
{
    // A text that fills the field has no terminator, so the length is capped at N.
    return std::string(field.data(), strnlen(field.data(), N));
}

template <std::size_t N>
void setFixedText(std::array<char, N>& field, const std::string& text)
{
    // Filling first leaves NULs behind a shorter text; a longer one is cut to N bytes without an
    // error.
    field.fill('\0');
    std::memcpy(field.data(), text.data(), std::min(N, text.size()));
}

} // namespace

std::vector<std::string> extraBytesFieldNames(const LasVlr& descriptors)
{
    constexpr std::size_t kDescriptorSize = 192;
    constexpr std::size_t kNameOffset = 4; // after 2 reserved bytes, the data type and the options
    constexpr std::size_t kNameSize = 32;
    std::vector<std::string> names;
    // A trailing piece shorter than 192 bytes is ignored: a 400-byte payload gives two names.
    for (std::size_t at = 0; at + kDescriptorSize <= descriptors.data.size(); at += kDescriptorSize) {
        const char* name = reinterpret_cast<const char*>(descriptors.data.data() + at + kNameOffset);
        names.emplace_back(name, strnlen(name, kNameSize));
    }
    return names;
}

std::string LasVlr::userIdText() const { return fixedText(userId); }
std::string LasVlr::descriptionText() const { return fixedText(description); }

LasVlr LasVlr::make(const std::string& user, std::uint16_t id, const std::string& text,
                    std::vector<std::uint8_t> payload, bool isExtended)
{
    LasVlr v;
    setFixedText(v.userId, user);
    v.recordId = id;
    setFixedText(v.description, text);
    v.data = std::move(payload);
    v.extended = isExtended;
    return v;
}

void LasVlr::appendTo(std::vector<std::uint8_t>& out) const
{
    // Checked before the buffer grows, so a refused record leaves out unchanged.
    if (!extended && data.size() > 0xFFFF)
        throw std::length_error("LasVlr::serialize - record " + userIdText() + "/" + std::to_string(recordId)
                                + " has " + std::to_string(data.size())
                                + " bytes, a VLR holds at most 65535 (store it as an EVLR)");
    const std::size_t start = out.size();
    out.resize(start + storedSize());
    std::uint8_t* b = out.data() + start;
    lasio::put(b, reserved);
    std::memcpy(b + 2, userId.data(), 16);
    lasio::put(b + 18, recordId);
    // The payload length sits at byte 20. With 2 bytes the description starts at 22 and the header
    // ends at 54; with 8 bytes they are 28 and 60.
    std::size_t descriptionAt = 22;
    if (extended) {
        lasio::put(b + 20, std::uint64_t(data.size()));
        descriptionAt = 28;
    } else {
        lasio::put(b + 20, std::uint16_t(data.size()));
        descriptionAt = 22;
    }
    std::memcpy(b + descriptionAt, description.data(), 32);
    if (!data.empty())
        std::memcpy(b + descriptionAt + 32, data.data(), data.size());
}

std::vector<std::uint8_t> LasVlr::serialize() const
{
    std::vector<std::uint8_t> out;
    appendTo(out);
    return out;
}
