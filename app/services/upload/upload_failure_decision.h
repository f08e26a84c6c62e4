#pragma once

#include "app/data/media_upload_job_states.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <exception>
#include <variant>

namespace tavoni {

/// Retry later with the job's own backoff.
struct TransientDecision
{
    QString message;
    friend bool operator==(const TransientDecision &, const TransientDecision &) = default;
};

/// Retry no earlier than the server asked.
struct TransientWithRetryAfterDecision
{
    std::chrono::seconds retryAfter;
    QString message;
    friend bool operator==(const TransientWithRetryAfterDecision &, const TransientWithRetryAfterDecision &) = default;
};

/// Drop the upload session and begin a new processing attempt; `countAsFailure` says whether the job's attempt
/// count grows, so a server that keeps refusing the session cannot hold the job in a loop unnoticed.
struct RestartSessionDecision
{
    QString message;
    bool countAsFailure = false;
    friend bool operator==(const RestartSessionDecision &, const RestartSessionDecision &) = default;
};

/// Stop the job until the user acts.
struct ActionRequiredDecision
{
    MediaJobActionRequiredReason reason = MediaJobActionRequiredReason::None;
    QString failureMessage;
    friend bool operator==(const ActionRequiredDecision &, const ActionRequiredDecision &) = default;
};

/// The transfer was cancelled (by the user, an account change or the coordinator): the job keeps its state.
struct IgnoreCancelledDecision
{
    friend bool operator==(const IgnoreCancelledDecision &, const IgnoreCancelledDecision &) = default;
};

/// What becomes of a job after one failure of its upload. Plain values; whoever applies one writes the ledger.
using UploadFailureDecision = std::variant<TransientDecision, TransientWithRetryAfterDecision, RestartSessionDecision,
    ActionRequiredDecision, IgnoreCancelledDecision>;

/// The fixed decisions, with the sentences stored in the job and shown on its card.
namespace uploadDecisions {
/// Connection trouble, a server fault or any local failure that may pass.
TransientDecision connection();
/// The server doubts the chunks it has: the session status is read again and the missing ones sent.
TransientDecision chunks();
/// The upload session is gone on the server: a later run prepares it again.
TransientDecision session();
/// The server refuses this session; a new one is prepared without counting the failure.
RestartSessionDecision sessionRestart();
/// The server does not know the intake; the upload starts over and the failure counts.
RestartSessionDecision intakeRestart();
ActionRequiredDecision consentRequired();
ActionRequiredDecision storageRequired();
ActionRequiredDecision loginRequired();
/// The server's processing failed for reasons of its own; the user decides whether to try again.
ActionRequiredDecision serverProblem();
/// The file cannot be taken as it is.
ActionRequiredDecision fileInvalid(QString message);
} // namespace uploadDecisions

/// Thrown by the transfer when the server's processing attempt failed, carrying the decision already made from the
/// attempt's answer.
class UploadAttemptFailure : public std::exception
{
public:
    explicit UploadAttemptFailure(UploadFailureDecision decision)
        : m_decision(std::move(decision))
    {
    }

    const UploadFailureDecision &decision() const { return m_decision; }
    const char *what() const noexcept override { return "the server's processing attempt failed"; }

private:
    UploadFailureDecision m_decision;
};

/// Thrown by the transfer's own checks of the file before anything is sent; the message is the Korean sentence
/// for the user.
class UploadValidationException : public std::exception
{
public:
    explicit UploadValidationException(QString message)
        : m_message(std::move(message))
        , m_what(m_message.toUtf8())
    {
    }

    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    QString m_message;
    QByteArray m_what;
};

} // namespace tavoni
