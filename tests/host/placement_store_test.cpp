/*
 * Saves window records through SettingsPlacementStore to a settings file in a temporary folder and
 * loads them back. Where a save succeeds, a new store object does the loading, so the bytes must
 * come from the file and not from memory. The tests also check who may read the file and its
 * folder, and that a missing or unwritable file loads as empty.
 */
#include "host/placement_store.h"
#include "tests/support/creation_mode.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace tavoni::host {
namespace {

TEST(SettingsPlacementStore, KeepsTheRecordUnderWindowPlacementInAPrivateFile)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("config/Tavoni/Tavoni.conf"));
    // 36 different bytes, 0x00 to 0x23. The leading zero and the control characters would show a
    // record cut short or changed on its way through the text file.
    const QByteArray record = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
                                                  "20212223");
    SettingsPlacementStore(path).save(record);

    EXPECT_EQ(SettingsPlacementStore(path).load(), record);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("WindowPlacement="));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    EXPECT_EQ(QFile::permissions(home.filePath(QStringLiteral("config/Tavoni"))) & QFileDevice::ReadOther, 0);
}

TEST(SettingsPlacementStore, TheSettingsFileIsOwnerOnlyFromTheMomentItIsCreated)
{
    QTemporaryDir home;
    const QString path = home.filePath(QStringLiteral("Tavoni/Tavoni.conf"));
    // A file created readable by others and narrowed afterwards keeps the wide mode under the probe.
    const test::CreationModeProbe probe;

    SettingsPlacementStore(path).save(QByteArray(36, '\1'));
    // The mask keeps the owner, group and other bits and leaves out the 0x0700 user bits, which Qt
    // reports as well for the current user.
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Saving over an existing file must not widen its mode either.
    SettingsPlacementStore(path).save(QByteArray(36, '\2'));
    EXPECT_EQ(QFile::permissions(path) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(SettingsPlacementStore(path).load(), QByteArray(36, '\2'));
}

TEST(SettingsPlacementStore, NothingStoredAndAnUnwritablePlaceBothLoadEmpty)
{
    QTemporaryDir home;
    EXPECT_TRUE(SettingsPlacementStore(home.filePath(QStringLiteral("Tavoni.conf"))).load().isEmpty());

    // Permissions do not stop root, so a file stands where the folder should be.
    QFile blocker(home.filePath(QStringLiteral("Tavoni")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    SettingsPlacementStore store(home.filePath(QStringLiteral("Tavoni/Tavoni.conf")));
    // The parent folder cannot be made, so nothing is written; save has to get through this
    // quietly and load then finds no record.
    store.save(QByteArray(36, '\1'));
    EXPECT_TRUE(store.load().isEmpty());
}

} // namespace
} // namespace tavoni::host
