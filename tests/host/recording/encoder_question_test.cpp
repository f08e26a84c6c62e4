#include "host/recording/libav.h"

#include <gtest/gtest.h>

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
