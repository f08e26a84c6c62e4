#include "platform/ids/random_source.h"

#include <QRandomGenerator>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace tavoni::ids {

quint32 RandomSource::bounded(quint32 bound)
{
    Q_ASSERT(bound > 0);
    // Draw just enough bits to cover bound - 1 and try again above it: at most half of the draws are thrown away.
    const quint32 mask = bound > 1 ? (quint32(-1) >> std::countl_zero(bound - 1)) : 0;
    for (;;) {
        quint8 bytes[4];
        fill(bytes);
        // Fixed byte order, so a scripted source gives the same numbers on every machine.
        const quint32 value
            = (quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24) & mask;
        if (value < bound)
            return value;
    }
}

void SystemRandomSource::fill(std::span<quint8> bytes)
{
    QRandomGenerator *system = QRandomGenerator::system();
    for (std::size_t i = 0; i < bytes.size(); i += sizeof(quint32)) {
        const quint32 word = system->generate();
        std::memcpy(bytes.data() + i, &word, std::min(sizeof word, bytes.size() - i));
    }
}

namespace {
SystemRandomSource systemSource;
std::atomic<RandomSource *> current { &systemSource };
} // namespace

RandomSource &secureRandom()
{
    return *current.load();
}

void setSecureRandom(RandomSource *source)
{
    current.store(source ? source : &systemSource);
}

} // namespace tavoni::ids
