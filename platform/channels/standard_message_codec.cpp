/*
 * Writes and reads values as a tag byte followed by the payload, recursing into lists and maps.
 * The writer appends to a buffer its caller owns; the reader moves one position forward over bytes
 * it does not own, which must outlive it. Padding is worked out from the buffer size on one side
 * and the read position on the other, so the writer must start on an empty buffer and the reader
 * on the message's first byte. Sizes, padding and nesting limits mirror each other and must change
 * on both sides at once.
 */
#include "platform/channels/standard_message_codec.h"

#include <QStringDecoder>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace tavoni::channels {

namespace {

// The numbers are the wire format, so a changed one makes existing messages unreadable. A number
// not listed, such as 5, is refused by readValue().
enum Tag : std::uint8_t {
    Null = 0,
    True = 1,
    False = 2,
    Int32 = 3,
    Int64 = 4,
    Float64 = 6,
    String = 7,
    Uint8List = 8,
    Int32List = 9,
    Int64List = 10,
    Float64List = 11,
    List = 12,
    Map = 13,
    Float32List = 14,
};

// Sizes up to 253 are their own single byte; these two values instead announce that a two-byte or
// four-byte size follows.
constexpr std::uint8_t kTwoByteSize = 254;
constexpr std::uint8_t kFourByteSize = 255;

// Floats travel as the integers of the same width so byte order is handled in one place.
template<typename T>
using WireInt = std::conditional_t<sizeof(T) == 8, std::uint64_t,
    std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint16_t>>;

// Signed integers become unsigned of the same bits, so the shifts in writeLittleEndian() bring in
// zeros: a 32-bit -2 becomes 0xFFFFFFFE and is written FE FF FF FF.
template<typename T> WireInt<T> toWire(T value)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<WireInt<T>>(value);
    else
        return static_cast<WireInt<T>>(value);
}

template<typename T> T fromWire(WireInt<T> raw)
{
    if constexpr (std::is_floating_point_v<T>)
        return std::bit_cast<T>(raw);
    else
        return static_cast<T>(raw);
}

[[noreturn]] void malformed(const char *what)
{
    throw CodecError(what);
}

} // namespace

template<typename T> void MessageWriter::writeLittleEndian(T value)
{
    auto raw = toWire(value);
    char bytes[sizeof(T)];
    for (std::size_t i = 0; i < sizeof(T); ++i, raw >>= 8)
        bytes[i] = static_cast<char>(raw & 0xFF);
    m_out.append(bytes, sizeof(T));
}

void MessageWriter::alignTo(int alignment)
{
    // The outer remainder turns a full step into none: at size 8 with alignment 8 the inner part
    // gives 8, and the padding is 0. At size 2 it is 6.
    const auto padding = (alignment - m_out.size() % alignment) % alignment;
    m_out.append(padding, '\0');
}

void MessageWriter::writeSize(std::size_t size)
{
    // The shortest form is chosen: 253 takes one byte, 254 already needs the marker, and 300
    // becomes 254, 0x2C, 0x01.
    if (size < kTwoByteSize) {
        writeByte(static_cast<std::uint8_t>(size));
    } else if (size <= 0xFFFF) {
        writeByte(kTwoByteSize);
        writeLittleEndian(static_cast<std::uint16_t>(size));
    } else if (size <= 0xFFFFFFFFu) {
        writeByte(kFourByteSize);
        writeLittleEndian(static_cast<std::uint32_t>(size));
    } else {
        throw CodecError("a value is too long for a channel message");
    }
}

template<typename T> void MessageWriter::writeElements(const std::vector<T> &elements, int alignment)
{
    // The size comes before the padding, since its own length shifts where the elements start. An
    // empty list is padded too, and readElements() expects that.
    writeSize(elements.size());
    alignTo(alignment);
    // On a little-endian machine memory already has the wire's byte order, so the elements are
    // copied in one block.
    if constexpr (std::endian::native == std::endian::little) {
        m_out.append(reinterpret_cast<const char *>(elements.data()), qsizetype(elements.size() * sizeof(T)));
    } else {
        for (const T element : elements)
            writeLittleEndian(element);
    }
}

void MessageWriter::writeValue(const EncodableValue &value, int depth)
{
    using Type = EncodableValue::Type;
    // The outermost value has depth 0, so 128 containers inside each other pass and the 129th
    // throws. Plain values are not checked, so the innermost container may still hold them.
    const auto enterContainer = [depth] {
        if (depth >= kMaxNesting)
            throw CodecError("a value is nested too deeply for a channel message");
    };
    switch (value.type()) {
    case Type::Null:
        writeByte(Null);
        return;
    case Type::Bool:
        writeByte(*value.getIf<bool>() ? True : False);
        return;
    case Type::Int32:
    case Type::Int64: {
        // The value decides the width, not its type: a 64-bit 5 is written as Int32 and comes back
        // as a 32-bit integer, while 2147483648 needs Int64. Code that reads integers must
        // therefore accept both.
        const std::int64_t number = *value.toInt();
        if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
            writeByte(Int32);
            writeLittleEndian(static_cast<std::int32_t>(number));
        } else {
            writeByte(Int64);
            writeLittleEndian(number);
        }
        return;
    }
    case Type::Double:
        writeByte(Float64);
        // Padding follows the tag. In a success envelope the kind and the tag fill bytes 0 and 1,
        // six zeros follow, and the number starts at byte 8.
        alignTo(8);
        writeLittleEndian(*value.getIf<double>());
        return;
    case Type::String: {
        // Converted first because the size counts UTF-8 bytes, not characters: "é" has size 2.
        const QByteArray utf8 = value.getIf<QString>()->toUtf8();
        writeByte(String);
        writeSize(std::size_t(utf8.size()));
        m_out.append(utf8);
        return;
    }
    case Type::Uint8List:
        writeByte(Uint8List);
        writeElements(*value.getIf<std::vector<std::uint8_t>>(), 1);
        return;
    case Type::Int32List:
        writeByte(Int32List);
        writeElements(*value.getIf<std::vector<std::int32_t>>(), 4);
        return;
    case Type::Int64List:
        writeByte(Int64List);
        writeElements(*value.getIf<std::vector<std::int64_t>>(), 8);
        return;
    case Type::Float64List:
        writeByte(Float64List);
        writeElements(*value.getIf<std::vector<double>>(), 8);
        return;
    case Type::Float32List:
        writeByte(Float32List);
        writeElements(*value.getIf<std::vector<float>>(), 4);
        return;
    case Type::List: {
        enterContainer();
        const auto &list = *value.getIf<EncodableList>();
        writeByte(List);
        writeSize(list.size());
        for (const auto &element : list)
            writeValue(element, depth + 1);
        return;
    }
    case Type::Map: {
        enterContainer();
        const auto &map = *value.getIf<EncodableMap>();
        writeByte(Map);
        writeSize(map.size());
        // The size above counts entries, not values: two entries are written as four values, each
        // key directly before its element.
        for (const auto &[key, element] : map) {
            writeValue(key, depth + 1);
            writeValue(element, depth + 1);
        }
        return;
    }
    }
}

// Must run before the position moves or bytes are touched. It keeps m_position within the message,
// and remaining() relies on that because a negative difference would turn into a huge unsigned
// number.
void MessageReader::require(std::uint64_t count) const
{
    if (count > remaining())
        malformed("the message ends inside a value");
}

std::uint8_t MessageReader::readByte()
{
    require(1);
    return static_cast<std::uint8_t>(m_bytes[m_position++]);
}

template<typename T> T MessageReader::readLittleEndian()
{
    require(sizeof(T));
    WireInt<T> raw = 0;
    // The first byte is the lowest: 2C 01 gives 0x2C + 0x01 * 256 = 300. Going through
    // std::uint8_t keeps a byte of 0x80 or more from being sign-extended over the higher bits.
    for (std::size_t i = 0; i < sizeof(T); ++i)
        raw |= WireInt<T>(static_cast<std::uint8_t>(m_bytes[m_position + qsizetype(i)])) << (8 * i);
    m_position += sizeof(T);
    return fromWire<T>(raw);
}

void MessageReader::alignTo(int alignment)
{
    // Counts from the start of the message, not from a memory address, so the bytes may lie
    // anywhere in memory. The padding is skipped without looking at its contents.
    const auto padding = (alignment - m_position % alignment) % alignment;
    require(std::uint64_t(padding));
    m_position += padding;
}

std::size_t MessageReader::readSize()
{
    const std::uint8_t first = readByte();
    if (first < kTwoByteSize)
        return first;
    if (first == kTwoByteSize)
        return readLittleEndian<std::uint16_t>();
    // Only 255 is left here. A size written in a longer form than it needs is accepted as well.
    return readLittleEndian<std::uint32_t>();
}

QString MessageReader::readString()
{
    const std::size_t size = readSize();
    // sliced() requires a range inside the view, so the size has to be checked first.
    require(size);
    const QByteArrayView utf8 = m_bytes.sliced(m_position, qsizetype(size));
    m_position += qsizetype(size);
    // Keys and most values are ASCII, which needs no validation.
    if (std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return QString::fromLatin1(utf8);
    // A leading U+FEFF is text, not a byte order mark: the sender wrote it on purpose.
    QStringDecoder decoder(
        QStringConverter::Utf8, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
    // decode() converts only when its result is assigned to a QString, so hasError() has to be
    // asked after this line.
    QString text = decoder.decode(utf8);
    if (decoder.hasError())
        malformed("a string is not valid UTF-8");
    return text;
}

template<typename T> std::vector<T> MessageReader::readElements(int alignment)
{
    const std::size_t count = readSize();
    alignTo(alignment);
    // Checked before the vector is allocated, so a false count cannot claim memory. The product is
    // taken in 64 bits: the largest count, 4294967295, times 8 still fits, where a 32-bit product
    // would wrap.
    require(std::uint64_t(count) * sizeof(T));
    std::vector<T> elements(count);
    if constexpr (std::endian::native == std::endian::little) {
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes. Copying bytes also works when the source address is not aligned for T.
        if (count > 0)
            std::memcpy(elements.data(), m_bytes.data() + m_position, count * sizeof(T));
        m_position += qsizetype(count * sizeof(T));
    } else {
        for (auto &element : elements)
            element = readLittleEndian<T>();
    }
    return elements;
}

EncodableValue MessageReader::readValue(int depth)
{
    const std::uint8_t tag = readByte();
    const auto enterContainer = [depth] {
        // The same bound as in writeValue(), so whatever the writer accepts as nesting can be read
        // back.
        if (depth >= kMaxNesting)
            malformed("lists and maps are nested too deeply");
    };
    switch (tag) {
    case Null:
        return {};
    case True:
        return true;
    case False:
        return false;
    case Int32:
        return readLittleEndian<std::int32_t>();
    case Int64:
        return readLittleEndian<std::int64_t>();
    case Float64:
        alignTo(8);
        return readLittleEndian<double>();
    case String:
        return readString();
    case Uint8List:
        return readElements<std::uint8_t>(1);
    case Int32List:
        return readElements<std::int32_t>(4);
    case Int64List:
        return readElements<std::int64_t>(8);
    case Float64List:
        return readElements<double>(8);
    case Float32List:
        return readElements<float>(4);
    case List: {
        enterContainer();
        const std::size_t count = readSize();
        // Every element takes at least one byte, so a count beyond the bytes left is a lie. A count within them is
        // still only a claim: nothing is reserved for it, or lists nested inside each other would each reserve
        // room for the whole message, many times over what it holds.
        require(count);
        EncodableList list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(readValue(depth + 1));
        return list;
    }
    case Map: {
        enterContainer();
        const std::size_t count = readSize();
        // An entry takes at least two bytes, a tag for the key and one for the element: a count of
        // 5 with 8 bytes left is refused, as it needs 10.
        require(std::uint64_t(count) * 2);
        EncodableMap map;
        for (std::size_t i = 0; i < count; ++i) {
            // Key and element are read in separate statements because the order in which function
            // arguments are evaluated is not fixed, and the key comes first on the wire.
            EncodableValue key = readValue(depth + 1);
            EncodableValue element = readValue(depth + 1);
            // try_emplace() inserts nothing when the key exists, so a repeated key fails the whole
            // message instead of one element silently winning.
            if (!map.try_emplace(std::move(key), std::move(element)).second)
                malformed("a map holds the same key twice");
        }
        return map;
    }
    default:
        throw CodecError("unknown type tag " + std::to_string(tag));
    }
}

void MessageReader::expectEnd() const
{
    if (!atEnd())
        malformed("bytes follow the end of the message");
}

QByteArray encodeMessage(const EncodableValue &value)
{
    // A throw can leave a half-written value in the buffer. Being local, it is dropped with the
    // exception, and the caller never sees partial bytes.
    QByteArray out;
    MessageWriter(out).writeValue(value);
    return out;
}

EncodableValue decodeMessage(QByteArrayView bytes)
{
    MessageReader reader(bytes);
    EncodableValue value = reader.readValue();
    // readValue() stops after one complete value, so without this check trailing bytes would go
    // unnoticed.
    reader.expectEnd();
    return value;
}

} // namespace tavoni::channels
