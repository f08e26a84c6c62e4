/*
 * Hands log lines to one process-wide sink, which a mutex guards against being replaced while a
 * line is written.
 */
#include "platform/log/log.h"

#include <QByteArray>

#include <cstdio>
#include <mutex>

namespace tavoni::log {

namespace {

Sink defaultSink()
{
    if (qgetenv("TAVONI_LOG") == "stderr") {
        return [](const QString &line) {
            const QByteArray bytes = line.toUtf8();
            std::fprintf(stderr, "%s\n", bytes.constData());
        };
    }
    return {};
}

// Host worker threads log too, so the sink is guarded.
std::mutex mutex;
Sink current = defaultSink();

} // namespace

void write(const QString &line)
{
    // The lock is held while the sink runs, so a sink must not call write or setSink itself.
    std::lock_guard lock(mutex);
    if (current)
        current(line);
}

void setSink(Sink sink)
{
    std::lock_guard lock(mutex);
    current = sink ? std::move(sink) : defaultSink();
}

} // namespace tavoni::log
