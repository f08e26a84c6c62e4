#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tavoni::host {

/// The host's reading of its own command line. The app still receives argc/argv unchanged; this is what the
/// host itself acts on and what a second start forwards.
struct CommandLine
{
    /// Every argument after the program name, in order. An argument that is not valid UTF-8 becomes "" at its
    /// own position, so the positions of the others never shift.
    QStringList arguments;
    /// "--update-feed=staging" was given as a whole argument: the updater reads the staging feed.
    bool updateFeedStaging = false;
    /// "--update-now" was given as a whole argument: check and install right after start, no periodic checks.
    bool updateNow = false;

    static CommandLine parse(int argc, const char *const *argv);
    static CommandLine fromArguments(QStringList arguments);

    /// The first argument that is a link of the app's scheme: the link this process was started with.
    std::optional<QString> firstAppLink() const;
};

/// A copy of the process's argc/argv to give QApplication, which takes the options it reads ("-platform",
/// "-style", …) out of the array it is given. The original stays whole, so the app receives the command line
/// exactly as the process got it.
class ArgvCopy
{
public:
    ArgvCopy(int argc, const char *const *argv);
    ArgvCopy(const ArgvCopy &) = delete;
    ArgvCopy &operator=(const ArgvCopy &) = delete;

    int &argc() { return m_argc; }
    char **argv() { return m_pointers.data(); }

private:
    std::vector<QByteArray> m_strings;
    std::vector<char *> m_pointers; // null-terminated, as argv is
    int m_argc = 0;
};

/// Decodes one argument strictly: invalid UTF-8 gives "", never replacement characters.
QString decodeArgument(const char *bytes);

} // namespace tavoni::host
