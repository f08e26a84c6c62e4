#pragma once

#include "platform/channels/encodable_value.h"

#include <QByteArray>
#include <QByteArrayView>

#include <stdexcept>

namespace tavoni::channels {

/// Bytes that are not one well-formed value, or a value the format cannot carry.
class CodecError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/// Deepest nesting of lists and maps either direction accepts: bounds the decoder's recursion, whoever sent the
/// bytes, and keeps the encoder from writing what the other end would refuse.
inline constexpr int kMaxNesting = 128;

/// Appends values to one message. Alignment counts from the message's first byte, so one writer serves a whole
/// message even when it holds several values (a method call, a reply envelope).
class MessageWriter
{
public:
    explicit MessageWriter(QByteArray &out)
        : m_out(out)
    {
    }

    void writeByte(std::uint8_t byte) { m_out.append(static_cast<char>(byte)); }
    /// Throws CodecError for a value nested deeper than kMaxNesting or too long for a size field.
    void writeValue(const EncodableValue &value) { writeValue(value, 0); }

private:
    void writeValue(const EncodableValue &value, int depth);
    void writeSize(std::size_t size);
    void alignTo(int alignment);
    template<typename T> void writeLittleEndian(T value);
    template<typename T> void writeElements(const std::vector<T> &elements, int alignment);

    QByteArray &m_out;
};

/// Reads values from one message. Every failure is a CodecError; a size is checked against the bytes left before
/// anything is allocated for it.
class MessageReader
{
public:
    explicit MessageReader(QByteArrayView bytes)
        : m_bytes(bytes)
    {
    }

    std::uint8_t readByte();
    EncodableValue readValue() { return readValue(0); }
    bool atEnd() const { return m_position == m_bytes.size(); }
    /// Throws unless every byte was read: a complete value followed by more bytes is not the message it claims.
    void expectEnd() const;

private:
    EncodableValue readValue(int depth);
    std::size_t readSize();
    QString readString();
    void alignTo(int alignment);
    void require(std::uint64_t count) const;
    std::uint64_t remaining() const { return static_cast<std::uint64_t>(m_bytes.size() - m_position); }
    template<typename T> T readLittleEndian();
    template<typename T> std::vector<T> readElements(int alignment);

    QByteArrayView m_bytes;
    qsizetype m_position = 0;
};

/// One value as a whole message.
QByteArray encodeMessage(const EncodableValue &value);
/// Exactly one value; throws CodecError otherwise.
EncodableValue decodeMessage(QByteArrayView bytes);

} // namespace tavoni::channels
