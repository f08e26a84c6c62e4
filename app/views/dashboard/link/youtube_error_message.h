#pragma once

#include <QString>

#include <exception>

namespace tavoni {

/// The wait for the server ran out: the loading dialog's limit passed, or the request timed out while it was being
/// sent or answered. A request that could not even connect is not one of these: the server never saw it.
bool isYoutubeWaitTimeout(const std::exception_ptr &error);

/// The Korean sentence for a failed video link step: the preview (`committing` false) or the creation of the lecture
/// (`committing` true, where `folderChosen` says whether the user picked a folder for it). A refusal for want of AI
/// consent is the caller's to handle before asking here.
QString youtubeErrorMessage(const std::exception_ptr &error, bool committing, bool folderChosen);

} // namespace tavoni
