#pragma once

#include "app/core/account_boundary.h"
#include "app/core/retry_jitter.h"
#include "tests/doubles/manual_account_boundary.h"

#include <QList>

namespace tavoni::test {

/// Makes every jitter draw the given values in turn (the last one repeats) while it exists.
class FixedJitter
{
public:
    explicit FixedJitter(QList<double> draws)
        : m_draws(std::move(draws))
    {
        setJitterRandom([this] { return m_draws.size() > 1 ? m_draws.takeFirst() : m_draws.first(); });
    }
    explicit FixedJitter(double r)
        : FixedJitter(QList<double> { r })
    {
    }
    ~FixedJitter() { setJitterRandom({}); }

private:
    QList<double> m_draws;
};

/// Installs a hand-moved account boundary while it exists.
class ScopedAccountBoundary
{
public:
    ScopedAccountBoundary() { setAccountBoundary(&boundary); }
    ~ScopedAccountBoundary() { setAccountBoundary(nullptr); }
    ManualAccountBoundary boundary;
};

} // namespace tavoni::test
