#pragma once

#include "app/services/library/account_file_cleanup.h"
#include "platform/paths/files_below.h"
#include "tests/support/scoped_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <unistd.h>

namespace tavoni::test {

/// A temp folder of the test's own in place of the system's, with the user's export base and its export folder.
struct SharedExportsFolder
{
    QString base() const { return temp.filePath(QStringLiteral("tavoni-") + QString::number(::geteuid())); }
    QString exports() const { return base() + QStringLiteral("/tavoni_export"); }
    QString outside() const { return temp.filePath(QStringLiteral("outside")); }

    static void put(const QString &path)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("export");
    }

    /// The journal an interrupted clearing leaves: it lists `relative` (below the base) as the file is now.
    void journalListing(const QString &relative, const QString &owner) const
    {
        paths::FileStamp stamp;
        ASSERT_EQ(paths::statFileBelow(base(), relative, &stamp), paths::BelowOutcome::done);
        QFile journal(base() + u'/' + AccountFileCleanup::journalName);
        ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
        journal.write(QJsonDocument(
            QJsonArray { QJsonObject { { "owner", owner }, { "path", relative }, { "size", double(stamp.size) },
                { "modified", double(stamp.modifiedMicros) }, { "changed", double(stamp.changedMicros) } } })
                          .toJson());
    }

    QTemporaryDir temp;
    ScopedEnv tmpdir { "TMPDIR", QFile::encodeName(temp.path()) };
};

} // namespace tavoni::test
