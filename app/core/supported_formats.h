#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

namespace tavoni {

/// Which files the app takes in, told by their names alone.
class SupportedFormats
{
public:
    /// Most pages of one PDF the backend takes; a document with more is refused before upload.
    static constexpr std::int64_t pdfPageLimit = 2000;

    /// The media extensions the app uploads (lower case, no dot), audio first, in the order the file pickers list
    /// them.
    static const QStringList &mediaExtensions();
    /// Videos whose sound track is extracted before upload.
    static const QStringList &extractableVideoExtensions();

    /// The lower-case text after the last dot of the file name (backslashes count as folder separators); empty
    /// when the name has no dot or ends in one.
    static QString extensionOf(const QString &path);
    /// A PDF by its extension, in any letter case.
    static bool isPdf(const QString &path);
    /// A video whose sound is sent instead of the video itself. Reads the text after the last dot of the whole
    /// path, so a dot in a folder name never makes a video.
    static bool isExtractableVideo(const QString &path);
    /// The refusal of a PDF past the page limit, both counts written with thousands separators.
    static QString pdfTooManyPagesMessage(std::int64_t pageCount);
};

/// `value` in decimal digits with a "," before every group of three counted from the right ("12,345").
QString withThousandsSeparators(std::int64_t value);

} // namespace tavoni
