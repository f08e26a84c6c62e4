#pragma once

#include "app/widgets/file_saver.h"

#include <QList>
#include <QString>

#include <deque>
#include <optional>

namespace tavoni::test {

/// One request a flow made of the file-save dialog.
struct FileSaveRequest
{
    QString suggestedName;
    QString extension;
};

/// A file-save dialog that answers from a script: each request takes the next queued path (none: cancelled), and a
/// request with nothing queued is cancelled. Every request is recorded.
class ScriptedFileSaver final : public FileSaver
{
public:
    void saveNext(std::optional<QString> path) { m_answers.push_back(std::move(path)); }

    const QList<FileSaveRequest> &requests() const { return m_requests; }

    QCoro::Task<std::optional<QString>> pickSavePath(QString suggestedName, QString extension) override
    {
        m_requests.append({ suggestedName, extension });
        if (m_answers.empty())
            co_return std::nullopt;
        std::optional<QString> next = std::move(m_answers.front());
        m_answers.pop_front();
        co_return next;
    }

private:
    std::deque<std::optional<QString>> m_answers;
    QList<FileSaveRequest> m_requests;
};

} // namespace tavoni::test
