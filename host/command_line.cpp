/*
 * Turns argv into strictly decoded strings, from which the updater switches and the first app link
 * are read, and separately keeps a writable copy of argv's raw bytes.
 */
#include "host/command_line.h"

#include "host/app_link.h"

#include <QStringDecoder>

namespace tavoni::host {

QString decodeArgument(const char *bytes)
{
    if (!bytes)
        return {};
    // Stateless makes a sequence cut short at the end an error, instead of holding it back for a
    // next call: "caf" plus a lone 0xC3 gives "".
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(QByteArrayView(bytes));
    if (decoder.hasError())
        return {};
    return text;
}

CommandLine CommandLine::parse(int argc, const char *const *argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(decodeArgument(argv[i]));
    return fromArguments(std::move(arguments));
}

CommandLine CommandLine::fromArguments(QStringList arguments)
{
    CommandLine line;
    // Whole, case-sensitive matches only: "--update-now=1" or "--Update-Now" belong to the app, not the updater.
    line.updateFeedStaging = arguments.contains(QStringLiteral("--update-feed=staging"));
    line.updateNow = arguments.contains(QStringLiteral("--update-now"));
    // Moved last, since both switch checks above still read the list.
    line.arguments = std::move(arguments);
    return line;
}

std::optional<QString> CommandLine::firstAppLink() const
{
    for (const QString &argument : arguments) {
        if (isAppLink(argument))
            return argument;
    }
    return std::nullopt;
}

ArgvCopy::ArgvCopy(int argc, const char *const *argv)
    : m_argc(argc)
{
    m_strings.reserve(size_t(argc));
    for (int i = 0; i < argc; ++i)
        m_strings.emplace_back(argv[i]);
    // Pointers are taken once every string is in place; the non-const data() gives each string's
    // own writable bytes.
    for (QByteArray &string : m_strings)
        m_pointers.push_back(string.data());
    m_pointers.push_back(nullptr);
}

} // namespace tavoni::host
