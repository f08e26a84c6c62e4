#pragma once

#include <QtGlobal>

#include <span>

namespace tavoni::ids {

/// Where identifiers get their randomness: the operating system's secure source unless a test installs another.
class RandomSource
{
public:
    virtual ~RandomSource() = default;
    virtual void fill(std::span<quint8> bytes) = 0;

    /// A uniform integer in [0, bound), bound > 0; drawn by rejection so no value is favoured.
    quint32 bounded(quint32 bound);
};

/// The operating system's cryptographic source (QRandomGenerator::system()); safe from any thread.
class SystemRandomSource final : public RandomSource
{
public:
    void fill(std::span<quint8> bytes) override;
};

/// The process-wide source for identifiers; the system source unless a test installed another.
RandomSource &secureRandom();

/// Installs `source` (not owned) for the whole process; nullptr restores the system source.
void setSecureRandom(RandomSource *source);

} // namespace tavoni::ids
