#pragma once

#include "tests/fakebackend/fake_book_routes.h"
#include "tests/fakebackend/fake_library_routes.h"

#include <array>
#include <string>

namespace tavoni::fakebackend {

/// The major sections the server finds in every recording it processes, in order; the notes head each with "## ".
inline constexpr std::array<const char *, 3> processedSectionTitles { "강의의 목표와 흐름", "핵심 개념과 원리",
    "정리와 다음 시간 예고" };

/// The "list_gist" of a processed recording.
std::string processedGist();

/// What the server makes of a recording of `seconds`: a script of segments about every 10 s, the last ending at
/// `seconds`; the three sections spread over the recording, each with its subsection; detailed notes of a "## "
/// heading and two sentences per section; one key-point box at the start of each section; a glance of three lines
/// and a self-check of three questions; two suggested questions. Its notes are stamped `stamp` (ISO 8601).
FakeResult processedResult(double seconds, const std::string &stamp);

/// What the server makes of a PDF of `pageCount` pages: chapters of up to four pages, each done with made-up blocks,
/// one key point in the overview and one self-check question, everything stamped `stamp`. Its page images are
/// drawn from the PDF at `pdfPath` (from a PDF written here when empty).
FakeBook processedBook(int pageCount, const std::string &pdfPath, const std::string &stamp);

} // namespace tavoni::fakebackend
