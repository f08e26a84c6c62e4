#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace tavoni::paths {

// Deleting files a listing found earlier, in folders other programs (or another account of this app) may change
// meanwhile. Every step walks from the root through directory handles and never follows a link below the root, so
// a folder swapped for a link after the listing cannot lead a deletion outside; a file is deleted only while its
// size and times still match what was listed, so a file written anew at a listed path survives.

/// What a listing saw of a regular file: its size in bytes and its modification and status-change times in
/// microseconds since 1970-01-01 UTC.
struct FileStamp
{
    std::int64_t size = 0;
    std::int64_t modifiedMicros = 0;
    std::int64_t changedMicros = 0;

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

/// What a look at, or a deletion of, a path below a root came to.
enum class BelowOutcome {
    /// A regular file (its stamp read), or deleted.
    done,
    /// Nothing at the path.
    missing,
    /// Not what was asked for: a link (at the path or on the way), a folder or another kind of file, a file whose
    /// stamp changed, or a path that is empty, absolute or holds "." or ".." segments. Nothing was touched.
    refused,
    /// The file system failed (no permission, busy, …); trying again later may work.
    failed,
};

/// Reads the stamp of the regular file at `relativePath` ("/"-separated) below `root` without following links.
BelowOutcome statFileBelow(
    const QString &root, const QString &relativePath, FileStamp *stamp = nullptr, QString *error = nullptr);

/// Deletes the regular file at `relativePath` below `root` only while its stamp equals `expected`.
BelowOutcome removeFileBelow(
    const QString &root, const QString &relativePath, const FileStamp &expected, QString *error = nullptr);

/// Deletes the empty folder at `relativePath` below `root` (never one that is a link); a folder that still holds
/// something gives `failed`.
BelowOutcome removeEmptyFolderBelow(const QString &root, const QString &relativePath, QString *error = nullptr);

} // namespace tavoni::paths
