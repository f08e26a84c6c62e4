#pragma once

#include "app/services/telemetry/review_prompt.h"

#include <stdexcept>

namespace tavoni::test {

/// An in-app review facility as a platform that has one behaves, scripted: available or not, and a request that
/// succeeds or fails. Counts the requests.
class ScriptedReviewClient final : public ReviewClient
{
public:
    bool isAvailable() const override { return available; }
    QCoro::Task<void> requestReview() override
    {
        ++requests;
        if (requestFails)
            throw std::runtime_error("the store refused");
        co_return;
    }

    bool available = true;
    bool requestFails = false;
    int requests = 0;
};

} // namespace tavoni::test
