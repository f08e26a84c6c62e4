/*
 * Builds identifier strings out of randomness from the caller's RandomSource. The fixed-length ids
 * pass their bytes through draw and then hex, two digits per byte, while prefixedId takes one
 * number from bounded instead.
 */
#include "platform/ids/ids.h"

#include <array>

namespace tavoni::ids {

namespace {

template<std::size_t N> std::array<quint8, N> draw(RandomSource &random)
{
    std::array<quint8, N> bytes {};
    random.fill(bytes);
    return bytes;
}

QString hex(std::span<const quint8> bytes)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())).toHex());
}

} // namespace

QString newUuidV4(RandomSource &random)
{
    auto bytes = draw<16>(random);
    // The top bits are fixed for version 4 and its variant: a drawn 0xAB in byte 6 becomes 0x4B,
    // and 0xFF in byte 8 becomes 0xBF.
    bytes[6] = quint8((bytes[6] & 0x0F) | 0x40);
    bytes[8] = quint8((bytes[8] & 0x3F) | 0x80);
    const std::span<const quint8> all(bytes);
    return hex(all.subspan(0, 4)) + u'-' + hex(all.subspan(4, 2)) + u'-' + hex(all.subspan(6, 2)) + u'-'
        + hex(all.subspan(8, 2)) + u'-' + hex(all.subspan(10, 6));
}

QString newHexId32(RandomSource &random)
{
    return hex(draw<16>(random));
}

QString newHexId12(RandomSource &random)
{
    return hex(draw<6>(random));
}

QString prefixedId(QStringView prefix, qint64 time, RandomSource &random)
{
    return prefix.toString() + u'_' + QString::number(time) + u'_' + QString::number(random.bounded(2147483647), 16);
}

} // namespace tavoni::ids
