/*
 * Builds an index of C++ classes from text alone, by matching brackets and words. readSources
 * loads files with comments and literals stripped, and the ClassIndex constructor goes through
 * each of them twice: once for class bodies and their members, once for definitions written
 * outside the class. Both kinds of body end up in one map keyed Class::method, with a normalised
 * signature to tell overloads apart. Classes and definitions keep pointers to their Source, so the
 * vector given to the constructor must outlive the index and stay unchanged.
 */
#include "tests/architecture/class_index.h"

#include "tests/architecture/source_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <sstream>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kAccessWords[] = { "public", "protected", "private", "signals", "Q_SIGNALS" };
// The macros that make a QObject a type QML knows by name, or one QML reaches without a name.
constexpr std::string_view kRegistrations[]
    = { "QML_ELEMENT", "QML_NAMED_ELEMENT", "QML_SINGLETON", "QML_UNCREATABLE", "QML_ANONYMOUS" };

bool isIdentChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

bool isSpace(char c)
{
    return std::isspace(static_cast<unsigned char>(c));
}

template<typename Range> bool contains(const Range &range, std::string_view word)
{
    return std::find(std::begin(range), std::end(range), word) != std::end(range);
}

/// The start of the identifier that ends just before `end`.
size_t identStart(const std::string &text, size_t end)
{
    while (end > 0 && isIdentChar(text[end - 1]))
        --end;
    return end;
}

bool isCppFile(const fs::path &path)
{
    static const std::string_view extensions[] = { ".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp" };
    return contains(extensions, path.extension().string());
}

/// A name in capitals, as macros are spelled (Q_PROPERTY, QML_ELEMENT).
bool isMacroName(std::string_view word)
{
    // At least two characters are asked for, so that a type named with one capital, such as T, is
    // not skipped as a macro.
    return word.size() > 1 && std::isupper(static_cast<unsigned char>(word[0]))
        && std::all_of(word.begin(), word.end(),
            [](char c) { return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(c) || c == '_'; });
}

Source readSource(const fs::path &sourceRoot, const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    Source source { path.lexically_relative(sourceRoot).generic_string(), codeOnly(text.str()), { 0 } };
    for (size_t i = 0; i < source.code.size(); ++i) {
        if (source.code[i] == '\n')
            source.lineStarts.push_back(i + 1);
    }
    return source;
}

/// The body that follows a parameter list closing at `close`: npos for a declaration.
size_t bodyAfterParameters(const std::string &code, size_t close)
{
    // Qualifiers come in varying order, so the loop takes them one at a time; && goes as two
    // single ampersands. What stops it decides the result: a brace is the body, while a semicolon,
    // "= default" or a colon gives npos.
    size_t p = skipSpace(code, close + 1);
    while (p < code.size()) {
        const std::string_view word = wordAt(code, p);
        if (word == "const" || word == "override" || word == "final" || word == "volatile") {
            p = skipSpace(code, p + word.size());
        } else if (word == "noexcept") {
            p = skipSpace(code, p + word.size());
            if (code[p] == '(')
                p = skipSpace(code, closing(code, p) + 1);
        } else if (code[p] == '&') {
            p = skipSpace(code, p + 1);
        } else {
            break;
        }
    }
    return p < code.size() && code[p] == '{' ? p : std::string::npos;
}

/// The body of a constructor whose parameter list closes at `close` and whose member initialisers follow, or npos.
size_t bodyAfterInitializers(const std::string &code, size_t close)
{
    size_t p = skipSpace(code, close + 1);
    if (p + 1 >= code.size() || code[p] != ':' || code[p + 1] == ':')
        return std::string::npos;
    // For ": Base(1), m_x { 2 } {" the first round skips Base(1) and meets a comma, so it goes on;
    // the second skips m_x { 2 } and meets a brace. A brace right after a finished value can only
    // be the body, which is how it is told from a braced initialiser.
    for (p = skipSpace(code, p + 1); p < code.size(); p = skipSpace(code, p + 1)) {
        // A member or base, qualified or with template arguments, then its parenthesised or braced value.
        while (p < code.size() && (isIdentChar(code[p]) || code[p] == ':' || isSpace(code[p])))
            ++p;
        if (p < code.size() && code[p] == '<')
            p = code.find('>', p) + 1;
        p = skipSpace(code, p);
        if (p >= code.size() || (code[p] != '(' && code[p] != '{'))
            return std::string::npos;
        p = closing(code, p);
        if (p == std::string::npos)
            return std::string::npos;
        p = skipSpace(code, p + 1);
        if (p < code.size() && code[p] == '{')
            return p;
        if (p >= code.size() || code[p] != ',')
            return std::string::npos;
    }
    return std::string::npos;
}

/// The parameter types of the list between `open` and `close`, without names, defaults, qualifiers and spaces.
std::string signatureOf(const std::string &code, size_t open, size_t close)
{
    static const std::regex qualifier(R"(\w+\s*::\s*)");
    // A declaration and its definition should give the same text even where names, defaults and
    // namespaces differ. "const std::string &name, int n = 3" becomes "conststring&,int".
    std::string signature;
    for (auto [start, end] : argumentsOf(code, open, close)) {
        // Nested brackets are jumped over, so an equals sign inside them does not count; the first
        // one outside starts the default value, which is cut off.
        for (size_t i = start; i < end; ++i) {
            if (code[i] == '(' || code[i] == '[' || code[i] == '{')
                i = closing(code, i);
            if (i >= end || code[i] == '=') {
                end = std::min(i, end);
                break;
            }
        }
        while (end > start && isSpace(code[end - 1]))
            --end;
        // The last identifier is taken as the parameter's name. If only blanks or a qualifier
        // stand before it, as in int or state::Overrides, the parameter has no name and that word
        // is the type.
        const size_t nameAt = identStart(code, end);
        std::string type = code.substr(start, nameAt - start);
        if (type.find_first_not_of(" \t\n") == std::string::npos || type.ends_with("::"))
            type = code.substr(start, end - start);
        type = std::regex_replace(type, qualifier, "");
        type.erase(std::remove_if(type.begin(), type.end(), isSpace), type.end());
        signature += (signature.empty() ? "" : ",") + type;
    }
    return signature;
}

/// The member declared from `start` on, or nothing when it is not a function (a field, a nested type), with where
/// it ends.
std::pair<std::optional<Method>, size_t> memberAt(const std::string &code, size_t start, Section section)
{
    // A parenthesis here opens a parameter list; a brace or semicolon first means a member that is
    // only skipped. The returned end lies past start in each case, so the loop in readMembers
    // moves on.
    const size_t stop = code.find_first_of("(;{}", start);
    if (stop == std::string::npos)
        return { std::nullopt, code.size() };
    if (code[stop] != '(') {
        const size_t end = code[stop] == '{' ? closing(code, stop) : stop;
        return { std::nullopt, end == std::string::npos ? code.size() : end + 1 };
    }
    const auto [name, nameAt] = nameBefore(code, stop);
    const size_t close = closing(code, stop);
    if (close == std::string::npos)
        return { std::nullopt, code.size() };
    const size_t body = bodyAfterParameters(code, close);
    // Without a body found, the member runs to the next semicolon, or through the braces if one
    // opens first, as after a constructor's initialisers.
    size_t end = body != std::string::npos ? closing(code, body) : code.find_first_of(";{", close);
    if (end != std::string::npos && code[end] == '{')
        end = closing(code, end);
    end = end == std::string::npos ? code.size() : end + 1;
    return { Method { name, signatureOf(code, stop, close), nameAt, body, section }, end };
}

/// The class and struct bodies of the file with their names and bases.
std::vector<ClassInfo> classBodies(const Source &source)
{
    const std::string &code = source.code;
    std::vector<ClassInfo> bodies;
    for (size_t i = 0; i < code.size(); ++i) {
        if (!isIdentChar(code[i]) || (i > 0 && isIdentChar(code[i - 1])))
            continue;
        const std::string_view keyword = wordAt(code, i);
        const size_t after = i + keyword.size();
        if ((keyword != "class" && keyword != "struct") || nameBefore(code, i).first == "enum") {
            i = after - 1;
            continue;
        }
        // class EXPORT_MACRO Name final : public Base {
        std::string name;
        size_t p = skipSpace(code, after);
        // Words are taken up to final, the colon or the brace and the last one wins, so an export
        // macro before the name is overwritten.
        while (p < code.size() && isIdentChar(code[p])) {
            const std::string_view word = wordAt(code, p);
            p = skipSpace(code, p + word.size());
            if (word == "final")
                break;
            name = std::string(word);
        }
        const bool derived = p + 1 < code.size() && code[p] == ':' && code[p + 1] != ':';
        // Forward declarations and template parameters leave here: neither a brace nor a base list
        // follows their name.
        if (name.empty() || (code[p] != '{' && !derived)) {
            i = after - 1;
            continue;
        }
        const size_t open = code.find_first_of("{;", p);
        if (open == std::string::npos || code[open] == ';')
            continue;
        const size_t close = closing(code, open);
        if (close != std::string::npos) {
            ClassInfo info { &source, name, open, close };
            if (derived) {
                // Each base's last name, template arguments left out.
                std::string list;
                // Text is kept only at angle depth 0, so the commas that remain separate bases:
                // "public Base<int, Foo>, Other" becomes "public Base, Other".
                int angle = 0;
                for (size_t k = p + 1; k < open; ++k) {
                    angle += code[k] == '<' ? 1 : code[k] == '>' ? -1 : 0;
                    if (angle == 0 && code[k] != '>')
                        list += code[k];
                }
                std::istringstream parts(list);
                for (std::string part; std::getline(parts, part, ',');) {
                    const std::string base = nameBefore(part, part.size()).first;
                    if (!base.empty())
                        info.bases.push_back(base);
                }
            }
            bodies.push_back(std::move(info));
        }
        // Going on just after the keyword, and not after the body, lets classes nested in this one
        // be found as well.
        i = after - 1;
    }
    return bodies;
}

/// Reads the members of `info`'s body, skipping the bodies of classes nested in it (they are read on their own).
void readMembers(ClassInfo &info)
{
    const std::string &code = info.source->code;
    static const std::regex write(R"(\bWRITE\s+(\w+))");
    // The section lasts until the next access label, while next marks just the one member read
    // after Q_INVOKABLE. Other covers private members and plain public ones alike.
    Section section = Section::Other;
    Section next = Section::Other;
    for (size_t at = skipSpace(code, info.open + 1); at < info.close; at = skipSpace(code, at)) {
        const std::string_view word = wordAt(code, at);
        const size_t afterWord = skipSpace(code, at + word.size());
        // An access word counts as a label only when a colon follows, with slots or Q_SLOTS
        // allowed between. Private and protected slots fall under Other.
        if (contains(kAccessWords, word)) {
            const std::string_view slots = wordAt(code, afterWord);
            const bool slotWord = slots == "slots" || slots == "Q_SLOTS";
            const size_t colon = slotWord ? skipSpace(code, afterWord + slots.size()) : afterWord;
            if (code[colon] == ':') {
                section = word == "signals" || word == "Q_SIGNALS" ? Section::Signal
                    : word == "public" && slotWord                 ? Section::PublicSlot
                                                                   : Section::Other;
                at = colon + 1;
                continue;
            }
        }
        // This must come before the macro test, which the word also meets and which would drop the
        // mark.
        if (word == "Q_INVOKABLE") {
            next = Section::Invokable;
            at = afterWord;
            continue;
        }
        if (isMacroName(word)) {
            info.qobject = info.qobject || word == "Q_OBJECT";
            info.qmlRegistered = info.qmlRegistered || contains(kRegistrations, word);
            at = afterWord;
            // A macro such as Q_OBJECT ends with its word; one with parentheses is skipped to the
            // closing one, so its arguments are not read as members.
            if (code[at] == '(') {
                const size_t close = closing(code, at);
                if (word == "Q_PROPERTY") {
                    const std::string text = code.substr(at, close - at);
                    std::smatch match;
                    if (std::regex_search(text, match, write))
                        info.setters.push_back(match[1].str());
                }
                at = close == std::string::npos ? info.close : close + 1;
            }
            continue;
        }
        auto [method, end] = memberAt(code, at, next == Section::Other ? section : next);
        next = Section::Other;
        // Constructors share the class name, and so do destructors, since nameBefore stops at the
        // tilde. An operator such as operator== gives an empty name. Both kinds are left out.
        if (method && method->name != info.name && !method->name.empty())
            info.methods.push_back(std::move(*method));
        at = end;
    }
}

} // namespace

int Source::lineOf(size_t offset) const
{
    // upper_bound finds the first line that starts after the offset, and its index equals the
    // 1-based number of the line before it: with starts 0, 10 and 25, offset 10 gives 2.
    return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
}

std::vector<Source> readSources(const fs::path &sourceRoot, const std::vector<std::string_view> &folders)
{
    std::vector<Source> sources;
    for (const std::string_view root : folders) {
        if (!fs::is_directory(sourceRoot / root))
            continue;
        for (const fs::directory_entry &entry : fs::recursive_directory_iterator(sourceRoot / root)) {
            if (entry.is_regular_file() && isCppFile(entry.path()))
                sources.push_back(readSource(sourceRoot, entry.path()));
        }
    }
    std::sort(sources.begin(), sources.end(), [](const Source &a, const Source &b) { return a.file < b.file; });
    return sources;
}

bool isUnder(std::string_view file, std::string_view folder)
{
    // The slash test compares whole folder names: app holds app/x.h but not apps/x.h, and a folder
    // does not hold itself.
    return file.starts_with(folder) && file.size() > folder.size() && file[folder.size()] == '/';
}

size_t closing(const std::string &code, size_t open)
{
    // The three bracket kinds share one counter, so the text must be balanced and have its
    // literals stripped, or a bracket in a string would shift the depth.
    int depth = 0;
    for (size_t i = open; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            ++depth;
        } else if (c == ')' || c == ']' || c == '}') {
            if (--depth == 0)
                return i;
        }
    }
    return std::string::npos;
}

size_t skipSpace(const std::string &code, size_t i)
{
    while (i < code.size() && isSpace(code[i]))
        ++i;
    return i;
}

std::string_view wordAt(const std::string &code, size_t i)
{
    size_t end = i;
    while (end < code.size() && isIdentChar(code[end]))
        ++end;
    return std::string_view(code).substr(i, end - i);
}

std::pair<std::string, size_t> nameBefore(const std::string &code, size_t end)
{
    while (end > 0 && isSpace(code[end - 1]))
        --end;
    const size_t start = identStart(code, end);
    return { code.substr(start, end - start), start };
}

std::vector<std::pair<size_t, size_t>> argumentsOf(const std::string &code, size_t open, size_t close)
{
    std::vector<std::pair<size_t, size_t>> arguments;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            // A nested group is jumped over whole, so f(a, g(b, c)) has two arguments.
            i = closing(code, i);
            if (i == std::string::npos || i > close)
                break;
        } else if (c == ',') {
            arguments.emplace_back(start, i);
            start = i + 1;
        }
    }
    // The last argument has no comma after it. An empty list therefore gives one empty range, not
    // an empty vector.
    arguments.emplace_back(start, close);
    return arguments;
}

const Method *ClassInfo::declared(std::string_view method) const
{
    const auto found = std::find_if(methods.begin(), methods.end(), [&](const Method &m) { return m.name == method; });
    return found == methods.end() ? nullptr : &*found;
}

ClassIndex::ClassIndex(const std::vector<Source> &sources)
{
    for (const Source &source : sources) {
        for (ClassInfo &info : classBodies(source)) {
            readMembers(info);
            for (const Method &method : info.methods) {
                if (method.body != std::string::npos)
                    m_bodies[info.name + "::" + method.name].push_back(
                        { &source, method.signature, method.nameAt, method.body });
            }
            // The size is the index info is about to get, and its name is needed as the key, so
            // this comes before the move. Indexes stay right as m_classes grows, where pointers
            // could dangle.
            m_byName.emplace(info.name, m_classes.size());
            m_classes.push_back(std::move(info));
        }
        // Out-of-class definitions: Class::method(...) followed by a body.
        const std::string &code = source.code;
        for (size_t open = code.find('('); open != std::string::npos; open = code.find('(', open + 1)) {
            const auto [method, methodAt] = nameBefore(code, open);
            // Just names written right after :: are candidates. A qualified call such as
            // "Foo::bar(x);" gets past this test too, but has no body and is dropped below.
            if (method.empty() || methodAt < 2 || code.compare(methodAt - 2, 2, "::") != 0)
                continue;
            // The owner is the last name before ::, so ns::Foo::bar is filed as Foo::bar, the same
            // key an inline body gets.
            const std::string owner = nameBefore(code, methodAt - 2).first;
            const size_t close = closing(code, open);
            if (owner.empty() || close == std::string::npos)
                continue;
            size_t body = bodyAfterParameters(code, close);
            // Only a constructor, whose name repeats its class, can have initialisers between list
            // and body.
            if (body == std::string::npos && method == owner)
                body = bodyAfterInitializers(code, close);
            if (body != std::string::npos)
                m_bodies[owner + "::" + method].push_back({ &source, signatureOf(code, open, close), methodAt, body });
        }
    }
}

const ClassInfo *ClassIndex::declaring(const std::string &className, std::string_view method) const
{
    // The search is breadth-first: the class itself, then its bases, then theirs, so the nearest
    // declaration wins. A base with no indexed class adds nothing, and the cap of 64 names ends
    // the search if bases form a cycle.
    std::vector<std::string> pending { className };
    for (size_t i = 0; i < pending.size() && i < 64; ++i) {
        const auto [first, last] = m_byName.equal_range(pending[i]);
        for (auto it = first; it != last; ++it) {
            const ClassInfo &info = m_classes[it->second];
            if (info.declared(method))
                return &info;
            pending.insert(pending.end(), info.bases.begin(), info.bases.end());
        }
    }
    return nullptr;
}

std::vector<Definition> ClassIndex::bodiesOf(
    const std::string &className, const std::string &method, const std::string *signature) const
{
    const auto found = m_bodies.find(className + "::" + method);
    if (found == m_bodies.end())
        return {};
    std::vector<Definition> bodies;
    // The signature narrows the overloads but does not rule the method out: if none matches, or
    // none is given, the caller gets all bodies of that name.
    if (signature) {
        std::copy_if(found->second.begin(), found->second.end(), std::back_inserter(bodies),
            [&](const Definition &d) { return d.signature == *signature; });
    }
    return bodies.empty() ? found->second : bodies;
}

std::vector<Definition> ClassIndex::bodiesNamed(std::string_view method) const
{
    std::vector<Definition> bodies;
    for (const auto &[qualified, found] : m_bodies) {
        // The :: before the name must match too, so load finds Foo::load but not Foo::reload.
        if (qualified.size() > method.size() + 2 && qualified.ends_with(method)
            && qualified.compare(qualified.size() - method.size() - 2, 2, "::") == 0)
            bodies.insert(bodies.end(), found.begin(), found.end());
    }
    return bodies;
}

bool isGuarded(const std::string &code, size_t open, std::optional<std::string_view> afterBaseCall)
{
    static const std::regex guardCall(R"(^\s*(return\s+)?((tavoni\s*::\s*)?async\s*::\s*)?guard\s*\()");
    const size_t close = closing(code, open);
    std::string body = code.substr(open + 1, close - open - 1);
    // A leading base call without arguments, such as "Base::close();", is removed before the test.
    // If nothing else is left the body passes, as it has no work of its own to guard.
    if (afterBaseCall) {
        const std::regex baseCall("^\\s*(\\w+\\s*::\\s*)+" + std::string(*afterBaseCall) + "\\s*\\(\\s*\\)\\s*;");
        std::smatch match;
        if (std::regex_search(body, match, baseCall))
            body = body.substr(size_t(match.length(0)));
        if (body.find_first_not_of(" \t\n") == std::string::npos)
            return true;
    }
    std::smatch match;
    if (!std::regex_search(body, match, guardCall))
        return false;
    const size_t callClose = closing(body, size_t(match.length(0)) - 1);
    if (callClose == std::string::npos)
        return false;
    // The guard call has to be the whole body: after it and one optional semicolon there may be
    // just blanks, so "guard(f); more();" gives false.
    size_t p = skipSpace(body, callClose + 1);
    if (p < body.size() && body[p] == ';')
        p = skipSpace(body, p + 1);
    return p == body.size();
}

} // namespace tavoni::architecture
