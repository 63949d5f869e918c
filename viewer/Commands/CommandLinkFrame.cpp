/*
 * Packs a text into a length-prefixed frame and unpacks such frames from a byte stream. The
 * receiving side appends whatever bytes have arrived and then calls next() until it gives nothing,
 * since one append may complete several frames. The reader's buffer is the only state: a frame
 * leaves it once it has been read whole, and a frame that makes next() throw stays at its front,
 * so a further call throws again.
 */
#include "Commands/CommandLinkFrame.h"

#include <QDataStream>
#include <QIODevice>
#include <QtEndian>

#include <stdexcept>
#include <string>

namespace CommandLinkFrame {

// For "AB" the frame is 12 bytes: the count 8, the text length 4 and two code units of two bytes.
// A null text gives 8 bytes with the count 4.
QByteArray encode(const QString& document)
{
    QByteArray frame;
    QDataStream out(&frame, QIODevice::WriteOnly);
    // Pins the text's byte layout, so that it does not follow the default of the Qt in use.
    out.setVersion(QDataStream::Qt_4_8);
    // The zero holds the place of the count, which is known only once the text has been written.
    out << quint32(0) << document;
    out.device()->seek(0);
    // The count leaves out its own four bytes.
    out << quint32(frame.size() - 4);
    return frame;
}

void FrameReader::append(const QByteArray& bytes)
{
    buffer.append(bytes);
}

// A null text comes back as a null QString inside the optional, which differs from the empty
// optional that means "wait for more bytes".
std::optional<QString> FrameReader::next()
{
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 count = qFromBigEndian<quint32>(buffer.constData());
    // Checked before waiting for the body, so that an oversized count fails at once instead of
    // letting the buffer grow towards it.
    if (count > kMaxFrameBytes)
        throw std::runtime_error("CommandLinkFrame::FrameReader::next - frame announces " + std::to_string(count)
                                 + " bytes, more than a command can hold");
    // The text length word alone takes four bytes; this check also keeps count - 4 below from
    // wrapping around.
    if (count < 4)
        throw std::runtime_error("CommandLinkFrame::FrameReader::next - frame announces " + std::to_string(count)
                                 + " bytes, too few for a text");
    // The sum is taken in 64 bits, so it cannot wrap.
    if (quint64(buffer.size()) < 4 + quint64(count))
        return std::nullopt;

    const quint32 textBytes = qFromBigEndian<quint32>(buffer.constData() + 4);
    QString text;
    if (textBytes != 0xFFFFFFFFu) {
        // For "AB" the count is 8 and the length 4, which is 8 - 4 and even; an odd length would
        // split a UTF-16 code unit.
        if (textBytes != count - 4 || textBytes % 2 != 0)
            throw std::runtime_error("CommandLinkFrame::FrameReader::next - text of " + std::to_string(textBytes)
                                     + " bytes in a frame of " + std::to_string(count) + " bytes");
        // The payload starts at the length word, because the stream operator reads that word
        // itself.
        const QByteArray payload = buffer.mid(4, count);
        QDataStream in(payload);
        in.setVersion(QDataStream::Qt_4_8);
        in >> text;
    } else if (count != 4) {
        throw std::runtime_error("CommandLinkFrame::FrameReader::next - null text in a frame of "
                                 + std::to_string(count) + " bytes");
    }
    // Drops just this frame; bytes of the next one stay for the following call.
    buffer.remove(0, 4 + qsizetype(count));
    return text;
}

} // namespace CommandLinkFrame
