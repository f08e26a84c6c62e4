#include "tests/app/services/audio/local_audio_storage_fixture.h"
#include "tests/support/creation_mode.h"

namespace tavoni::test {
namespace {

mode_t modeOf(const QString &path)
{
    struct stat info
    {
    };
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// The probe makes every file keep the mode it was created with, so a copy made readable by others for a moment and
// narrowed afterwards would show here.
TEST_F(LocalAudioStorageTest, a_kept_copy_is_created_for_its_user_alone_in_a_folder_for_its_user_alone)
{
    put("incoming/lecture.m4a");
    CreationModeProbe probe;

    ASSERT_TRUE(await(storage.save(path("incoming/lecture.m4a"), "t1")));
    const QString made = await(storage.fileForSave("t2", "mp3"));

    EXPECT_EQ(modeOf(path("audio_cache")), 0700u);
    EXPECT_EQ(modeOf(path("audio_cache/t1.m4a")), 0600u);
    EXPECT_FALSE(QFileInfo::exists(made));
}

} // namespace
} // namespace tavoni::test
