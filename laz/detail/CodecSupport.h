#pragma once
// Small pieces shared by the item coders: little-endian field access on raw
// point records, the byte folding rules, the running median of the coordinate
// differences and the return-number context tables of the format.
#include <bit>
#include <cstdint>
#include <cstring>

namespace vx::laz::detail {

static_assert(std::endian::native == std::endian::little,
              "point records are handled in place as little-endian bytes");

template <typename T>
inline T load(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
inline void store(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

inline uint8_t foldByte(int32_t n) { return uint8_t(n < 0 ? n + 256 : (n > 255 ? n - 256 : n)); }
inline int32_t clampByte(int32_t n) { return n <= 0 ? 0 : (n >= 255 ? 255 : n); }
inline uint32_t clearBit0(uint32_t n) { return n & 0xFFFFFFFEu; }

// Wrapping 32-bit arithmetic, as the format's predictions overflow silently.
inline int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
inline int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
inline int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// Median of the last five values, kept sorted incrementally.
class StreamingMedian5 {
public:
    void add(int32_t v)
    {
        int32_t* x = m_values;
        if (m_high) {
            if (v < x[2]) {
                x[4] = x[3];
                x[3] = x[2];
                if (v < x[0]) {
                    x[2] = x[1];
                    x[1] = x[0];
                    x[0] = v;
                } else if (v < x[1]) {
                    x[2] = x[1];
                    x[1] = v;
                } else {
                    x[2] = v;
                }
            } else {
                if (v < x[3]) {
                    x[4] = x[3];
                    x[3] = v;
                } else {
                    x[4] = v;
                }
                m_high = false;
            }
        } else {
            if (x[2] < v) {
                x[0] = x[1];
                x[1] = x[2];
                if (x[4] < v) {
                    x[2] = x[3];
                    x[3] = x[4];
                    x[4] = v;
                } else if (x[3] < v) {
                    x[2] = x[3];
                    x[3] = v;
                } else {
                    x[2] = v;
                }
            } else {
                if (x[1] < v) {
                    x[0] = x[1];
                    x[1] = v;
                } else {
                    x[0] = v;
                }
                m_high = true;
            }
        }
    }

    int32_t get() const { return m_values[2]; }

private:
    int32_t m_values[5] = {0, 0, 0, 0, 0};
    bool m_high = true;
};

// Context of a return within its pulse, indexed [number of returns][return number].
extern const uint8_t kReturnMap[8][8];
extern const uint8_t kReturnLevel[8][8];
extern const uint8_t kReturnMap6[16][16];
extern const uint8_t kReturnLevel8[16][16];

} // namespace vx::laz::detail
