#pragma once
// The frames of the local command link. A frame is a big-endian u32 count N of the bytes
// that follow, then the document as Qt's data stream (version 4.8) writes a QString: a u32
// byte length 2n and n UTF-16 code units, big-endian, no byte-order mark:
//
//   offset 0  u32  N = 4 + 2n
//   offset 4  u32  2n (0xFFFFFFFF: a null text)
//   offset 8  2n   the document
//
// FrameReader collects the bytes of a stream as they arrive and hands out whole documents,
// so a frame split across TCP segments waits for its rest. Any thread; one reader per
// stream.
#include <QByteArray>
#include <QString>

#include <optional>

namespace CommandLinkFrame {

// A peer never sends documents near this size; a count above it marks a broken stream.
constexpr quint32 kMaxFrameBytes = 1u << 20;

QByteArray encode(const QString& document);

class FrameReader {
public:
    void append(const QByteArray& bytes);
    // The next whole document, or nothing while its bytes have not all arrived. Throws
    // std::runtime_error on a count above kMaxFrameBytes or a text length that does not
    // match the count; the stream cannot be read further after that.
    std::optional<QString> next();
    // Bytes received but not yet handed out.
    qsizetype pending() const { return buffer.size(); }

private:
    QByteArray buffer;
};

} // namespace CommandLinkFrame
