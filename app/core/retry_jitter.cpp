/*
 * Lengthens a retry pause by a random part, drawn from one replaceable generator that all callers
 * share.
 */
#include "app/core/retry_jitter.h"

#include <QRandomGenerator>

#include <cmath>

namespace tavoni {

namespace {

double processRandom()
{
    return QRandomGenerator::global()->generateDouble();
}

UnitRandom random = processRandom;

} // namespace

void setJitterRandom(UnitRandom r)
{
    random = r ? std::move(r) : UnitRandom(processRandom);
}

std::chrono::microseconds withRetryJitter(std::chrono::microseconds d)
{
    if (d.count() < 1)
        return d;
    // With d = 1000 and r = 0.5 the extra is 250, so 1250 microseconds come back.
    const double extra = std::floor(double(d.count()) * 0.5 * random());
    return d + std::chrono::microseconds(static_cast<std::int64_t>(extra));
}

} // namespace tavoni
