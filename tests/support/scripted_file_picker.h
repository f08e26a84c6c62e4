#pragma once

#include "app/widgets/file_picker.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <deque>
#include <optional>

namespace tavoni::test {

/// One request a flow made of the file-open dialog.
struct FilePickRequest
{
    QString title;
    QStringList extensions;
};

/// A file-open dialog that answers from a script: each pick takes the next queued file (none: cancelled), and a
/// pick with nothing queued is cancelled. Every request is recorded.
class ScriptedFilePicker final : public FilePicker
{
public:
    void pickNext(std::optional<PickedFile> file) { m_answers.push_back(std::move(file)); }

    const QList<FilePickRequest> &requests() const { return m_requests; }

    QCoro::Task<std::optional<PickedFile>> pickFile(QString title, QStringList extensions) override
    {
        m_requests.append({ title, extensions });
        if (m_answers.empty())
            co_return std::nullopt;
        std::optional<PickedFile> next = std::move(m_answers.front());
        m_answers.pop_front();
        co_return next;
    }

private:
    std::deque<std::optional<PickedFile>> m_answers;
    QList<FilePickRequest> m_requests;
};

} // namespace tavoni::test
