#include "tests/architecture/guard_rule.h"

#include "tests/architecture/source_text.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kScannedRoots[] = { "app", "host" };
// The folders whose QObjects QML calls into.
constexpr std::string_view kQmlFacingRoots[] = { "app/views", "app/widgets" };
// The calls through which Qt later runs a callable of ours.
constexpr std::string_view kCallbackTakers[] = { "connect", "singleShot", "callOnTimeout", "invokeMethod" };
constexpr std::string_view kAccessWords[] = { "public", "protected", "private", "signals", "Q_SIGNALS" };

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

struct Source
{
    std::string file; // relative to the source root
    std::string code;
    std::vector<size_t> lineStarts;

    int lineOf(size_t offset) const
    {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    }
};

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

/// The bracket that closes the one at `open`, or npos.
size_t closing(const std::string &code, size_t open)
{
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

/// The word (identifier) that starts at `i`, or empty.
std::string_view wordAt(const std::string &code, size_t i)
{
    size_t end = i;
    while (end < code.size() && isIdentChar(code[end]))
        ++end;
    return std::string_view(code).substr(i, end - i);
}

/// The name that ends just before `end` (spaces between allowed), with its start.
std::pair<std::string, size_t> nameBefore(const std::string &code, size_t end)
{
    while (end > 0 && isSpace(code[end - 1]))
        --end;
    const size_t start = identStart(code, end);
    return { code.substr(start, end - start), start };
}

bool isCppFile(const fs::path &path)
{
    static const std::string_view extensions[] = { ".h", ".hpp", ".cpp", ".cc", ".cxx", ".inl", ".ipp" };
    return contains(extensions, path.extension().string());
}

bool isUnder(std::string_view file, std::string_view folder)
{
    return file.starts_with(folder) && file.size() > folder.size() && file[folder.size()] == '/';
}

std::vector<Source> readSources(const fs::path &sourceRoot)
{
    std::vector<Source> sources;
    for (const std::string_view root : kScannedRoots) {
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

// --- Callables handed to Qt ---------------------------------------------------------------------------------------

/// The top-level arguments of the call whose parenthesis opens at `open`, as [start, end) ranges.
std::vector<std::pair<size_t, size_t>> argumentsOf(const std::string &code, size_t open, size_t close)
{
    std::vector<std::pair<size_t, size_t>> arguments;
    size_t start = open + 1;
    for (size_t i = open + 1; i < close; ++i) {
        const char c = code[i];
        if (c == '(' || c == '[' || c == '{') {
            i = closing(code, i);
            if (i == std::string::npos || i > close)
                break;
        } else if (c == ',') {
            arguments.emplace_back(start, i);
            start = i + 1;
        }
    }
    arguments.emplace_back(start, close);
    return arguments;
}

/// Whether the argument is a lambda: written in place, or a name (or std::move of one) the file binds to a lambda
/// before the call.
bool isLambda(const std::string &code, size_t start, size_t end)
{
    start = skipSpace(code, start);
    if (start < end && code[start] == '[')
        return true;
    static const std::regex named(R"(^\s*(?:std\s*::\s*move\s*\(\s*)?(\w+)\s*\)?\s*$)");
    std::smatch match;
    const std::string argument = code.substr(start, end - start);
    if (!std::regex_match(argument, match, named))
        return false;
    const std::regex boundToLambda("\\b" + match[1].str() + "\\s*=\\s*\\[");
    return std::regex_search(code.begin(), code.begin() + std::ptrdiff_t(start), boundToLambda);
}

void checkCallbacks(const Source &source, std::vector<GuardViolation> &violations)
{
    const std::string &code = source.code;
    for (size_t open = code.find('('); open != std::string::npos; open = code.find('(', open + 1)) {
        const std::string taker = nameBefore(code, open).first;
        if (!contains(kCallbackTakers, taker))
            continue;
        const size_t close = closing(code, open);
        if (close == std::string::npos)
            continue;
        for (const auto &[start, end] : argumentsOf(code, open, close)) {
            if (isLambda(code, start, end)) {
                violations.push_back({ source.file, source.lineOf(skipSpace(code, start)),
                    "a lambda handed to " + taker + "() without guarded(): what it throws ends in Qt's frames" });
            }
        }
    }
}

// --- Methods QML calls --------------------------------------------------------------------------------------------

struct ClassBody
{
    std::string name;
    size_t open;
    size_t close;
};

/// The class and struct bodies of the file, outer ones before the ones nested in them.
std::vector<ClassBody> classBodies(const std::string &code)
{
    std::vector<ClassBody> bodies;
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
        while (p < code.size() && isIdentChar(code[p])) {
            const std::string_view word = wordAt(code, p);
            p = skipSpace(code, p + word.size());
            if (word == "final")
                break;
            name = std::string(word);
        }
        const bool bases = p + 1 < code.size() && code[p] == ':' && code[p + 1] != ':';
        if (name.empty() || (code[p] != '{' && !bases)) {
            i = after - 1;
            continue;
        }
        const size_t open = code.find_first_of("{;", p);
        if (open == std::string::npos || code[open] == ';')
            continue;
        const size_t close = closing(code, open);
        if (close != std::string::npos)
            bodies.push_back({ name, open, close });
        i = after - 1;
    }
    return bodies;
}

/// The innermost class body around `offset`.
const ClassBody *classAround(const std::vector<ClassBody> &bodies, size_t offset)
{
    const ClassBody *around = nullptr;
    for (const ClassBody &body : bodies) {
        if (body.open < offset && offset < body.close && (!around || body.open > around->open))
            around = &body;
    }
    return around;
}

/// The body that follows a parameter list closing at `close`: npos for a declaration.
size_t bodyAfterParameters(const std::string &code, size_t close)
{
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

/// The parameter types of the list between `open` and `close`, without names, defaults, qualifiers and spaces,
/// so that a declaration and its definition read alike.
std::string signatureOf(const std::string &code, size_t open, size_t close)
{
    static const std::regex qualifier(R"(\w+\s*::\s*)");
    std::string signature;
    for (auto [start, end] : argumentsOf(code, open, close)) {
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

struct Member
{
    std::string name;
    std::string signature;
    size_t nameAt;
    size_t body; // npos when only declared here
    size_t end; // past the member
};

/// The member declared from `start` on, or nothing when it is not a function (a field, a nested type), with where
/// it ends.
std::pair<std::optional<Member>, size_t> memberAt(const std::string &code, size_t start)
{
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
    size_t end = body != std::string::npos ? closing(code, body) : code.find_first_of(";{", close);
    if (end != std::string::npos && code[end] == '{')
        end = closing(code, end);
    end = end == std::string::npos ? code.size() : end + 1;
    return { Member { name, signatureOf(code, stop, close), nameAt, body, end }, end };
}

/// Whether the body opening at `open` is one guard(...) call, returned or not, and nothing else.
bool isGuarded(const std::string &code, size_t open)
{
    static const std::regex guardCall(R"(^\s*(return\s+)?((tavoni\s*::\s*)?async\s*::\s*)?guard\s*\()");
    const size_t close = closing(code, open);
    const std::string body = code.substr(open + 1, close - open - 1);
    std::smatch match;
    if (!std::regex_search(body, match, guardCall))
        return false;
    const size_t callClose = closing(body, size_t(match.length(0)) - 1);
    if (callClose == std::string::npos)
        return false;
    size_t p = skipSpace(body, callClose + 1);
    if (p < body.size() && body[p] == ';')
        p = skipSpace(body, p + 1);
    return p == body.size();
}

struct Declared
{
    const Source *source;
    std::string qualified; // Class::method
    std::string signature;
    size_t nameAt;
    size_t body;
};

/// The Q_INVOKABLEs and public slots of the QObjects in `source`.
std::vector<Declared> qmlCallable(const Source &source)
{
    const std::string &code = source.code;
    const std::vector<ClassBody> bodies = classBodies(code);
    std::set<const ClassBody *> qobjects;
    std::vector<std::pair<const ClassBody *, Member>> members;
    for (size_t i = 0; i < code.size(); ++i) {
        if (!isIdentChar(code[i]) || (i > 0 && isIdentChar(code[i - 1])))
            continue;
        const std::string_view word = wordAt(code, i);
        const ClassBody *owner = classAround(bodies, i);
        if (word == "Q_OBJECT" && owner) {
            qobjects.insert(owner);
        } else if (word == "Q_INVOKABLE" && owner) {
            if (std::optional<Member> member = memberAt(code, i + word.size()).first)
                members.emplace_back(owner, *member);
        } else if (word == "public" && owner) {
            const size_t p = skipSpace(code, i + word.size());
            const std::string_view slots = wordAt(code, p);
            const size_t colon = skipSpace(code, p + slots.size());
            if ((slots != "slots" && slots != "Q_SLOTS") || code[colon] != ':')
                continue;
            for (size_t at = skipSpace(code, colon + 1); at < owner->close; at = skipSpace(code, at)) {
                if (contains(kAccessWords, wordAt(code, at)))
                    break;
                const auto [member, end] = memberAt(code, at);
                if (member)
                    members.emplace_back(owner, *member);
                at = end;
            }
        }
        i += word.size() - 1;
    }
    std::vector<Declared> declared;
    std::set<std::pair<std::string, std::string>> seen;
    for (const auto &[owner, member] : members) {
        const std::string qualified = owner->name + "::" + member.name;
        if (qobjects.contains(owner) && member.name != owner->name && seen.emplace(qualified, member.signature).second)
            declared.push_back({ &source, qualified, member.signature, member.nameAt, member.body });
    }
    return declared;
}

struct Definition
{
    const Source *source;
    std::string signature;
    size_t nameAt;
    size_t body;
};

/// Every out-of-class member function body in `sources`, by Class::method.
std::map<std::string, std::vector<Definition>> definitions(const std::vector<const Source *> &sources)
{
    std::map<std::string, std::vector<Definition>> found;
    for (const Source *source : sources) {
        const std::string &code = source->code;
        for (size_t open = code.find('('); open != std::string::npos; open = code.find('(', open + 1)) {
            const auto [method, methodAt] = nameBefore(code, open);
            if (method.empty() || methodAt < 2 || code.compare(methodAt - 2, 2, "::") != 0)
                continue;
            const std::string owner = nameBefore(code, methodAt - 2).first;
            const size_t close = closing(code, open);
            if (owner.empty() || close == std::string::npos)
                continue;
            const size_t body = bodyAfterParameters(code, close);
            if (body != std::string::npos)
                found[owner + "::" + method].push_back({ source, signatureOf(code, open, close), methodAt, body });
        }
    }
    return found;
}

struct Allowance
{
    int line;
    std::string reason;
    bool matched = false;
};

std::map<std::string, Allowance> readAllowList(const fs::path &sourceRoot, std::vector<GuardViolation> &violations)
{
    std::map<std::string, Allowance> allowed;
    std::ifstream in(sourceRoot / kGuardAllowList);
    std::string text;
    for (int line = 1; std::getline(in, text); ++line) {
        std::istringstream words(text.substr(0, text.find('#')));
        std::string name;
        if (!(words >> name))
            continue;
        std::string reason;
        std::getline(words >> std::ws, reason);
        if (reason.empty())
            violations.push_back({ kGuardAllowList, line, name + " is allowed without a reason" });
        allowed[name] = { line, reason };
    }
    return allowed;
}

void checkQmlCallable(
    const fs::path &sourceRoot, const std::vector<Source> &sources, std::vector<GuardViolation> &violations)
{
    std::vector<const Source *> facing;
    for (const Source &source : sources) {
        if (std::any_of(std::begin(kQmlFacingRoots), std::end(kQmlFacingRoots),
                [&](std::string_view root) { return isUnder(source.file, root); }))
            facing.push_back(&source);
    }
    const std::map<std::string, std::vector<Definition>> defined = definitions(facing);
    std::map<std::string, Allowance> allowed = readAllowList(sourceRoot, violations);

    for (const Source *source : facing) {
        for (const Declared &method : qmlCallable(*source)) {
            std::vector<Definition> bodies;
            if (method.body != std::string::npos) {
                bodies.push_back({ source, method.signature, method.nameAt, method.body });
            } else if (const auto found = defined.find(method.qualified); found != defined.end()) {
                // The overload with the same parameters; all of that name when none reads alike.
                std::copy_if(found->second.begin(), found->second.end(), std::back_inserter(bodies),
                    [&](const Definition &d) { return d.signature == method.signature; });
                if (bodies.empty())
                    bodies = found->second;
            }
            const auto allowance = allowed.find(method.qualified);
            if (allowance != allowed.end()) {
                allowance->second.matched = true;
                if (!bodies.empty() && std::all_of(bodies.begin(), bodies.end(), [](const Definition &d) {
                        return isGuarded(d.source->code, d.body);
                    })) {
                    violations.push_back({ kGuardAllowList, allowance->second.line,
                        method.qualified + " is guarded; it needs no place on the allow-list" });
                }
                continue;
            }
            if (bodies.empty()) {
                violations.push_back({ source->file, source->lineOf(method.nameAt),
                    method.qualified + " is called from QML and no body of it was found" });
            }
            for (const Definition &body : bodies) {
                if (!isGuarded(body.source->code, body.body)) {
                    violations.push_back({ body.source->file, body.source->lineOf(body.nameAt),
                        method.qualified + " is called from QML and its body is not one guard(...) call" });
                }
            }
        }
    }
    for (const auto &[name, allowance] : allowed) {
        if (!allowance.matched) {
            violations.push_back({ kGuardAllowList, allowance.line,
                name + " names no Q_INVOKABLE or public slot of a QObject under app/views or app/widgets" });
        }
    }
}

} // namespace

std::vector<GuardViolation> checkGuards(const std::filesystem::path &sourceRoot)
{
    const std::vector<Source> sources = readSources(sourceRoot);
    std::vector<GuardViolation> violations;
    for (const Source &source : sources)
        checkCallbacks(source, violations);
    checkQmlCallable(sourceRoot, sources, violations);

    const auto key = [](const GuardViolation &v) { return std::tie(v.file, v.line, v.reason); };
    std::sort(violations.begin(), violations.end(), [&](const auto &a, const auto &b) { return key(a) < key(b); });
    violations.erase(std::unique(violations.begin(), violations.end(),
                         [&](const auto &a, const auto &b) { return key(a) == key(b); }),
        violations.end());
    return violations;
}

std::string describe(const GuardViolation &violation)
{
    return violation.file + ":" + std::to_string(violation.line) + ": " + violation.reason;
}

} // namespace tavoni::architecture
