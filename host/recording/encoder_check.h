#pragma once

#include <optional>
#include <string>

namespace tavoni {

/// The argument after which a program that serves encoder checks answers one and ends.
inline constexpr const char *kEncoderCheckArgument = "--encoder-check";

/// When the command line is `kEncoderCheckArgument` and an encoder's name, the answer as the program's exit status:
/// 0 when the media libraries have the encoder, 1 when they do not, 2 when they cannot be loaded (the failure's
/// text then on standard output). None for any other command line. Called first thing in `main`.
std::optional<int> answerEncoderCheck(int argc, char **argv);

/// Whether the media libraries have the encoder `name`, asked of `program` run as a child with
/// `kEncoderCheckArgument`, so this process never maps the libraries for the question. Throws the AudioError
/// `hasEncoder` throws when the child reports that the libraries cannot be loaded. A child that cannot be started
/// or ends any other way leaves the question to `hasEncoder` in this process.
bool hasEncoderInChild(const std::string &program, const std::string &name);

} // namespace tavoni
