#include "host/recording/audio_error.h"
#include "host/recording/encoder_check.h"
#include "host/recording/libav.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <string>

namespace {

using namespace tavoni;

/// Whether the codec library is mapped into this process now (without adding a hold of its own).
bool codecLibraryMapped()
{
    const std::string name = "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR);
    void *handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return false;
    ::dlclose(handle);
    return true;
}

/// A program at `path` that serves checks with the shell `script`.
std::string scriptAt(const QTemporaryDir &folder, const char *script)
{
    const QString path = folder.filePath(QStringLiteral("child.sh"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("#!/bin/sh\n") + script + '\n');
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    return path.toStdString();
}

// The program asks a child of its own, so the question maps nothing into it; a child that cannot answer leaves
// the question to this process rather than leave the recorder without an answer.
TEST(EncoderQuestion, IsAnsweredByAChildAndInThisProcessWhenTheChildCannotAnswer)
{
    ASSERT_FALSE(codecLibraryMapped()) << "this program must not link the media libraries";
    EXPECT_TRUE(hasEncoderInChild(TAVONI_ENCODER_CHECK_CHILD, "aac"));
    EXPECT_FALSE(hasEncoderInChild(TAVONI_ENCODER_CHECK_CHILD, "no-such-encoder"));
    EXPECT_FALSE(codecLibraryMapped());

    QTemporaryDir folder;
    try {
        hasEncoderInChild(scriptAt(folder, "printf '미디어 라이브러리 초기화 실패'; exit 2"), "aac");
        ADD_FAILURE() << "a child that cannot load the libraries must be a failure";
    } catch (const AudioError &error) {
        EXPECT_STREQ(error.what(), "미디어 라이브러리 초기화 실패");
        EXPECT_EQ(error.code(), AudioErrorCode::Unsupported);
    }
    const struct
    {
        const char *what;
        std::string program;
    } broken[] = {
        { "no such program", folder.filePath(QStringLiteral("missing")).toStdString() },
        { "killed", scriptAt(folder, "kill -9 $$") },
        { "another status", scriptAt(folder, "exit 7") },
    };
    for (const auto &child : broken) {
        EXPECT_TRUE(hasEncoderInChild(child.program, "aac")) << child.what;
        EXPECT_FALSE(hasEncoderInChild(child.program, "no-such-encoder")) << child.what;
    }
}

// The recorder asks for its encoder at its first call, which the dashboard makes long before any recording. With
// what they pull in, the codec libraries are some seventy libraries and megabytes of memory; the answer alone must
// not keep them.
TEST(EncoderQuestion, IsAnsweredWithoutKeepingTheCodecLibrariesUntilTheyAreLoadedForUse)
{
    ASSERT_FALSE(codecLibraryMapped()) << "this program must not link the media libraries";
    EXPECT_TRUE(hasEncoder("aac"));
    EXPECT_FALSE(hasEncoder("no-such-encoder"));
    EXPECT_FALSE(codecLibraryMapped());

    // Loaded for a recording, they stay for it, whatever is asked after.
    EXPECT_NE(libav().avcodec_find_encoder_by_name("aac"), nullptr);
    EXPECT_TRUE(hasEncoder("aac"));
    EXPECT_TRUE(codecLibraryMapped());
}

} // namespace
