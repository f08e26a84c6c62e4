/*
 * Runs each read, write and removal as one QtKeychain job. makeJob prepares the job, runJob starts
 * it and suspends until it has finished, and the calling method then turns the job's error code
 * into a result or a SecretStoreError built by failure. Keys and values are taken by value, so
 * they live in the coroutine frame across the wait.
 */
#include "platform/securestore/keychain_secret_store.h"

#include "platform/async/future.h"
#include "platform/async/guard.h"

#include <qt6keychain/keychain.h>

#include <memory>

namespace tavoni::securestore {

namespace {

// deleteLater, not delete: the job may still be inside its own finished signal when the awaiting code resumes.
struct DeleteLater
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template<typename J> using JobPtr = std::unique_ptr<J, DeleteLater>;

template<typename J> JobPtr<J> makeJob(const QString &key)
{
    JobPtr<J> job(new J(KeychainSecretStore::serviceName));
    // JobPtr owns the job. With auto-delete on, the library would delete it too, although the
    // caller still has to read its error and text.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// Connected before start(): a job may finish without ever reaching the event loop.
QCoro::Task<void> runJob(QKeychain::Job &job)
{
    async::Promise<void> finished;
    // The lambda's copy of the promise completes the future awaited below.
    QObject::connect(&job, &QKeychain::Job::finished, &job,
        async::guarded(
            QStringLiteral("[securestore] "), [finished](QKeychain::Job *) mutable { finished.setValue(); }));
    job.start();
    co_await finished.future();
}

SecretStoreError::Kind kindOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
    // The Secret Service backend reports a missing session bus or keyring service this way.
    case QKeychain::OtherError:
        return SecretStoreError::Kind::Unavailable;
    // An error not named above counts against this operation alone, so later calls may still work.
    default:
        return SecretStoreError::Kind::Failed;
    }
}

SecretStoreError failure(const char *operation, const QString &key, const QKeychain::Job &job)
{
    return SecretStoreError(kindOf(job.error()),
        QStringLiteral("keychain %1(%2) failed (%3): %4")
            .arg(QLatin1String(operation), key, QString::number(int(job.error())), job.errorString()));
}

} // namespace

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(key);
    co_await runJob(*job);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure("read", key, *job);
    co_return job->textData();
}

QCoro::Task<void> KeychainSecretStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(key);
    job->setTextData(value);
    co_await runJob(*job);
    if (job->error() != QKeychain::NoError)
        throw failure("write", key, *job);
}

QCoro::Task<void> KeychainSecretStore::remove(QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(key);
    co_await runJob(*job);
    // A missing entry is already the wanted end state, so only other errors are thrown.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("remove", key, *job);
}

} // namespace tavoni::securestore
