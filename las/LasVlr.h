#pragma once
// Variable-length records (VLR, in the header area) and extended variable-length records
// (EVLR, after the points in 1.3+ files), kept raw: what is read is written back byte for byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct LasVlr {
    static constexpr std::size_t kVlrHeaderSize = 54;  // 16-bit payload length
    static constexpr std::size_t kEvlrHeaderSize = 60; // 64-bit payload length

    std::uint16_t reserved = 0;
    std::array<char, 16> userId{}; // NUL-padded
    std::uint16_t recordId = 0;
    std::array<char, 32> description{}; // NUL-padded
    std::vector<std::uint8_t> data;     // the payload ("record length after header" bytes)
    bool extended = false;              // an EVLR: stored with a 64-bit payload length

    std::string userIdText() const;      // up to the first NUL
    std::string descriptionText() const; // up to the first NUL
    bool is(const char* user, std::uint16_t id) const { return recordId == id && userIdText() == user; }

    static LasVlr make(const std::string& user, std::uint16_t id, const std::string& description,
                       std::vector<std::uint8_t> payload, bool extended = false);

    // The record as stored (header then payload). Throws std::length_error when a VLR's payload
    // exceeds 65535 bytes.
    std::vector<std::uint8_t> serialize() const;
    void appendTo(std::vector<std::uint8_t>& out) const;
    std::size_t storedSize() const { return (extended ? kEvlrHeaderSize : kVlrHeaderSize) + data.size(); }
};

// The names of the fields an Extra Bytes record (LASF_Spec 4) describes, one per 192-byte
// descriptor, in record order; a descriptor without a name gives an empty one.
std::vector<std::string> extraBytesFieldNames(const LasVlr& descriptors);

// Well-known records.
namespace LasRecordIds {
inline constexpr const char* kProjectionUser = "LASF_Projection";
inline constexpr std::uint16_t kGeoKeyDirectory = 34735;
inline constexpr std::uint16_t kGeoDoubleParams = 34736;
inline constexpr std::uint16_t kGeoAsciiParams = 34737;
inline constexpr std::uint16_t kOgcWkt = 2112;
inline constexpr const char* kSpecUser = "LASF_Spec";
inline constexpr std::uint16_t kExtraBytes = 4;
inline constexpr const char* kLaszipUser = "laszip encoded";
inline constexpr std::uint16_t kLaszip = 22204;
} // namespace LasRecordIds
