#pragma once

#include "app/services/export/clipboard.h"
#include "platform/async/future.h"

#include <QStringList>

#include <exception>

namespace tavoni::test {

/// A clipboard that keeps every text put on it and answers reads with `content`, or fails with `failure` when one
/// is set. With `holdReads` a read waits until `releaseReads`, so a test can act while the read is under way.
class FakeClipboard final : public Clipboard
{
public:
    QCoro::Task<> setText(QString text) override
    {
        if (failure)
            std::rethrow_exception(failure);
        texts.append(text);
        content = text;
        co_return;
    }

    QCoro::Task<QString> text() override
    {
        ++reads;
        if (holdReads) {
            const async::Future<void> released = m_release.future();
            co_await released;
        }
        if (failure)
            std::rethrow_exception(failure);
        co_return content;
    }

    /// Lets every held read answer, with what `content` holds now.
    void releaseReads()
    {
        m_release.setValue();
        m_release = async::Promise<void>();
    }

    QStringList texts;
    QString content;
    bool holdReads = false;
    int reads = 0;
    std::exception_ptr failure;

private:
    async::Promise<void> m_release;
};

} // namespace tavoni::test
