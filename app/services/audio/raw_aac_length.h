#pragma once

#include <qcoro/qcorotask.h>

#include <QString>

#include <chrono>
#include <optional>

namespace tavoni {

/// The playing length of a raw AAC file (ADTS frames one after the other, as the recorder captures a lecture),
/// counted from its frame headers: the samples of every whole frame up to the first bytes that are no frame. Such a
/// file carries no length of its own, and a player guesses one from the bitrate of its first frames: a lecture that
/// starts quiet is taken for many times its length. None when the file does not start with a frame header or
/// cannot be read.
std::optional<std::chrono::milliseconds> rawAacLengthHere(const QString &path);

/// The same, read on a worker thread; the answer comes back on the caller's thread.
QCoro::Task<std::optional<std::chrono::milliseconds>> rawAacLength(QString path);

} // namespace tavoni
