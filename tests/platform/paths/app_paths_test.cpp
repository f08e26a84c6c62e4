#include "platform/paths/app_paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

using namespace tavoni::paths;

/// Sets an environment variable for one test and puts the old value back.
class ScopedEnv
{
public:
    ScopedEnv(const char *name, const QByteArray &value)
        : m_name(name)
        , m_had(qEnvironmentVariableIsSet(name))
    {
        m_old = qgetenv(name);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    bool m_had;
    QByteArray m_old;
};

TEST(AppPaths, DataRootIsTheOverrideWhenSetAndDocumentsOtherwise)
{
    QTemporaryDir dir;
    {
        ScopedEnv env("TAVONI_DATA_DIR", QFile::encodeName(dir.path() + QStringLiteral("/sub/../data/")));
        EXPECT_EQ(dataRoot(), dir.path() + QStringLiteral("/data"));
    }
    {
        ScopedEnv env("TAVONI_DATA_DIR", QByteArray());
        EXPECT_EQ(dataRoot(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    }
}

TEST(AppPaths, TempSubfolderIsCreatedPrivateInsideTheTemporaryFolder)
{
    QTemporaryDir tmp;
    ScopedEnv env("TMPDIR", QFile::encodeName(tmp.path()));

    const QString folder = tempSubfolder(QStringLiteral("work"));
    EXPECT_EQ(folder, tmp.path() + QStringLiteral("/work"));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_EQ(QFileInfo(folder).permissions() & 0x7077, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(tempSubfolder(QStringLiteral("work")), folder); // an existing one is simply returned
}

TEST(AppPaths, TempSubfolderRefusesNamesThatLeaveTheTemporaryFolder)
{
    for (const QString &name : { QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("a/b"),
             QStringLiteral("../x"), QStringLiteral("a\\b") }) {
        QString error;
        EXPECT_TRUE(tempSubfolder(name, &error).isEmpty()) << name.toStdString();
        EXPECT_FALSE(error.isEmpty()) << name.toStdString();
    }
}

} // namespace
