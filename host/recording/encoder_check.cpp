/*
 * Finds out whether an encoder is available by asking a child process, which answers with its exit
 * status. hasEncoderInChild spawns the given program with the check argument and the encoder's
 * name; in the child, answerEncoderCheck recognises them and does the lookup, and its result has
 * to become the exit status. When the libraries are missing, the reason comes back as text on
 * standard output. Without a usable answer, the parent does the lookup itself.
 */
#include "host/recording/encoder_check.h"

#include "host/recording/audio_error.h"
#include "host/recording/libav.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace tavoni {

namespace {

constexpr int kHasEncoder = 0;
constexpr int kNoEncoder = 1;
constexpr int kLibrariesMissing = 2;

/// What a child wrote to its standard output, read until it closed it.
std::string readAll(int fd)
{
    std::string text;
    char buffer[512];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got > 0)
            text.append(buffer, std::size_t(got));
        else if (got == 0 || errno != EINTR)
            return text;
    }
}

/// The child's exit status, or none when it could not be run or did not exit by itself.
std::optional<int> runChild(const std::string &program, const std::string &name, std::string &output)
{
    int pipe[2];
    // Close-on-exec keeps both pipe ends out of the child's program; the copy that dup2 makes on
    // standard output lacks the flag and stays open.
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    ::posix_spawnattr_init(&attributes);
    // The host blocks the termination signals in every thread; the child starts with none blocked.
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    std::string argument = kEncoderCheckArgument;
    std::string encoder = name;
    std::string path = program;
    char *arguments[] = { path.data(), argument.data(), encoder.data(), nullptr };
    pid_t child = 0;
    const int spawned = ::posix_spawn(&child, path.c_str(), &actions, &attributes, arguments, environ);
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
    ::close(pipe[1]);
    // The parent's write end is closed by now, or the read would never see the end. Reading before
    // waitpid keeps a child that fills the pipe from blocking forever.
    if (spawned == 0)
        output = readAll(pipe[0]);
    ::close(pipe[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status))
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace

std::optional<int> answerEncoderCheck(int argc, char **argv)
{
    if (argc != 3 || std::strcmp(argv[1], kEncoderCheckArgument) != 0)
        return std::nullopt;
    try {
        return hasEncoder(argv[2]) ? kHasEncoder : kNoEncoder;
    } catch (const AudioError &error) {
        std::fputs(error.what(), stdout);
        return kLibrariesMissing;
    }
}

bool hasEncoderInChild(const std::string &program, const std::string &name)
{
    std::string output;
    const std::optional<int> status = runChild(program, name, output);
    // An empty optional equals none of the constants, so a failed run passes through these tests.
    if (status == kHasEncoder)
        return true;
    if (status == kNoEncoder)
        return false;
    if (status == kLibrariesMissing && !output.empty())
        throw AudioError(AudioErrorCode::Unsupported, output);
    // Reached when the child could not be run, was ended by a signal, returned another status, or
    // reported missing libraries without text.
    return hasEncoder(name);
}

} // namespace tavoni
