#pragma once

#include "app/services/export/clipboard.h"

#include <QStringList>

#include <exception>

namespace tavoni::test {

/// A clipboard that keeps every text put on it, or fails with `failure` when one is set.
class FakeClipboard final : public Clipboard
{
public:
    QCoro::Task<> setText(QString text) override
    {
        if (failure)
            std::rethrow_exception(failure);
        texts.append(text);
        co_return;
    }

    QStringList texts;
    std::exception_ptr failure;
};

} // namespace tavoni::test
