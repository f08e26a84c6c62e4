/*
 * Runs isProtectedPath over a table of paths against one set of kept entries: a file, a folder and
 * an empty string.
 */
#include "app/core/protected_paths.h"

#include <gtest/gtest.h>

namespace tavoni {
namespace {

TEST(IsProtectedPath, KeepsARecordingItsFolderAndItsSidecarsAndNothingThatOnlySharesItsName)
{
    // The file entry also covers its two JSON sidecars and spellings that clean up to the same
    // path. The folder entry covers its contents and itself without the slash. Comparing bare
    // prefixes would wrongly keep the .bak file and, with the slash removed, job2.
    const QSet<QString> kept { QStringLiteral("/data/recordings/rec-1.m4a"), QStringLiteral("/data/media_inbox/job/"),
        QString() };
    const struct
    {
        const char *path;
        bool expected;
    } cases[] = {
        { "/data/recordings/rec-1.m4a", true },
        { "/data/recordings/./rec-1.m4a", true },
        { "/data/recordings/rec-1.m4a.pending.json", true },
        { "/data/recordings/rec-1.m4a.capture.json", true },
        { "/data/media_inbox/job/part-0.bin", true },
        { "/data/media_inbox/job", true },
        { "/data/recordings/rec-1.m4a.bak", false },
        { "/data/recordings/rec-10.m4a", false },
        { "/data/media_inbox/job2/part-0.bin", false },
        // An empty entry protects nothing, not the whole disk.
        { "/etc/passwd", false },
    };
    for (const auto &c : cases)
        EXPECT_EQ(isProtectedPath(QString::fromUtf8(c.path), kept), c.expected) << c.path;
}

} // namespace
} // namespace tavoni
