/*
 * Checks that a written line reaches the installed sink unchanged, and that an empty sink drops
 * later lines.
 */
#include "platform/log/log.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(Log, LinesReachTheInstalledSinkAndNothingAfterItIsRemoved)
{
    QStringList lines;
    tavoni::log::setSink([&](const QString &line) { lines << line; });
    tavoni::log::write(QStringLiteral("[main] 시작"));
    // The sink captures a local list by reference, so it must not outlive this test.
    tavoni::log::setSink({});
    tavoni::log::write(QStringLiteral("[main] 버려짐"));

    EXPECT_EQ(lines, QStringList { QStringLiteral("[main] 시작") });
}

} // namespace
