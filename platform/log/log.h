#pragma once

#include <QString>

#include <functional>

namespace tavoni::log {

/// Where log lines go. By default nowhere; TAVONI_LOG=stderr writes them to standard error.
using Sink = std::function<void(const QString &line)>;

/// Writes one line. The line starts with its tag: "[main] 데이터베이스 열기 실패: …".
/// Never put a token, code, verifier, password or session into a line.
void write(const QString &line);

/// Replaces the sink (tests capture lines with it); an empty sink restores the default.
void setSink(Sink sink);

} // namespace tavoni::log
