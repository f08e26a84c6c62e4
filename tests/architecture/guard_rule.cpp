#include "tests/architecture/guard_rule.h"

#include "tests/architecture/allow_list.h"
#include "tests/architecture/class_index.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

namespace tavoni::architecture {
namespace {

namespace fs = std::filesystem;

// Where the rule holds; platform/ is read too, for the signals and bodies of its classes that app/ connects to.
constexpr std::string_view kCheckedRoots[] = { "app", "host" };
const std::vector<std::string_view> kReadRoots = { "app", "host", "platform" };
// The folders whose QObjects QML calls into whether or not they are registered as types.
constexpr std::string_view kQmlFacingRoots[] = { "app/views", "app/widgets" };
// The calls through which Qt later runs a callable of ours.
constexpr std::string_view kCallbackTakers[] = { "connect", "singleShot", "callOnTimeout", "invokeMethod" };
// What QML runs on an item it builds, before and after it sets the item's properties.
constexpr std::string_view kLifecycleCalls[] = { "classBegin", "componentComplete" };
// Calls a setter may make and still only compare, assign and emit.
constexpr std::string_view kPureCalls[]
    = { "if", "while", "for", "switch", "return", "sizeof", "decltype", "qFuzzyCompare", "qFuzzyIsNull", "qBound",
          "qMax", "qMin", "qAbs", "qRound", "move", "exchange", "clamp", "max", "min", "abs", "round" };

template<typename Range> bool contains(const Range &range, std::string_view word)
{
    return std::find(std::begin(range), std::end(range), word) != std::end(range);
}

bool isChecked(const Source &source)
{
    return std::any_of(std::begin(kCheckedRoots), std::end(kCheckedRoots),
        [&](std::string_view root) { return isUnder(source.file, root); });
}

// --- Callables handed to Qt ---------------------------------------------------------------------------------------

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

/// The (class, method) of an argument written `&Class::method`.
std::optional<std::pair<std::string, std::string>> memberPointer(const std::string &code, size_t start, size_t end)
{
    static const std::regex pointer(R"(^\s*&\s*(?:\w+\s*::\s*)*(\w+)\s*::\s*(\w+)\s*$)");
    const std::string argument = code.substr(start, end - start);
    std::smatch match;
    if (!std::regex_match(argument, match, pointer))
        return std::nullopt;
    return std::pair { match[1].str(), match[2].str() };
}

/// Why Qt may not call `className::method` as it is: empty when it is a signal, a method of Qt's own or a body that
/// is one guard call.
std::string unguardedTarget(const ClassIndex &index, const std::string &className, const std::string &method)
{
    const ClassInfo *owner = index.declaring(className, method);
    if (!owner)
        return {};
    const std::string qualified = owner->name + "::" + method;
    if (owner->declared(method)->section == Section::Signal)
        return {};
    const std::vector<Definition> bodies = index.bodiesOf(owner->name, method);
    if (bodies.empty())
        return qualified + " is handed to Qt and no body of it was found";
    const bool guarded = std::all_of(
        bodies.begin(), bodies.end(), [](const Definition &d) { return isGuarded(d.source->code, d.body); });
    return guarded ? std::string()
                   : qualified
            + " is handed to Qt and its body is not one guard(...) call: connect "
              "async::guarded(tag, this, &"
            + qualified + ") instead";
}

void checkCallbacks(const Source &source, const ClassIndex &index, std::vector<GuardViolation> &violations)
{
    const std::string &code = source.code;
    for (size_t open = code.find('('); open != std::string::npos; open = code.find('(', open + 1)) {
        const std::string taker = nameBefore(code, open).first;
        if (!contains(kCallbackTakers, taker))
            continue;
        const size_t close = closing(code, open);
        if (close == std::string::npos)
            continue;
        const auto arguments = argumentsOf(code, open, close);
        for (size_t i = 0; i < arguments.size(); ++i) {
            const auto [start, end] = arguments[i];
            const int line = source.lineOf(skipSpace(code, start));
            if (isLambda(code, start, end)) {
                violations.push_back({ source.file, line,
                    "a lambda handed to " + taker + "() without guarded(): what it throws ends in Qt's frames" });
                continue;
            }
            // The second argument of connect is the signal that calls, not a callable that runs.
            const auto pointer = taker == "connect" && i == 1 ? std::nullopt : memberPointer(code, start, end);
            if (!pointer)
                continue;
            if (const std::string reason = unguardedTarget(index, pointer->first, pointer->second); !reason.empty())
                violations.push_back({ source.file, line, reason });
        }
    }
}

// --- Methods QML calls --------------------------------------------------------------------------------------------

struct Allowance
{
    int line;
    std::string reason;
    bool matched = false;
};

std::map<std::string, Allowance> readAllowList(const fs::path &sourceRoot, std::vector<GuardViolation> &violations)
{
    std::map<std::string, Allowance> allowed;
    for (const AllowListEntry &entry : allowListEntries(sourceRoot / kGuardAllowList)) {
        if (entry.reason.empty())
            violations.push_back({ kGuardAllowList, entry.line, entry.name + " is allowed without a reason" });
        allowed[entry.name] = { entry.line, entry.reason };
    }
    return allowed;
}

/// Whether QML calls into the QObject `info`: it is registered as a QML type in app/, or lives where views and
/// widgets do.
bool isQmlFacing(const ClassInfo &info)
{
    if (!info.qobject || !isUnder(info.source->file, "app"))
        return false;
    return info.qmlRegistered
        || std::any_of(std::begin(kQmlFacingRoots), std::end(kQmlFacingRoots),
            [&](std::string_view root) { return isUnder(info.source->file, root); });
}

void checkQmlCallable(const fs::path &sourceRoot, const ClassIndex &index, std::vector<GuardViolation> &violations)
{
    std::map<std::string, Allowance> allowed = readAllowList(sourceRoot, violations);
    std::set<std::pair<std::string, std::string>> seen;
    for (const ClassInfo &info : index.classes()) {
        if (!isQmlFacing(info))
            continue;
        for (const Method &method : info.methods) {
            const std::string qualified = info.name + "::" + method.name;
            if ((method.section != Section::Invokable && method.section != Section::PublicSlot)
                || !seen.emplace(qualified, method.signature).second)
                continue;
            std::vector<Definition> bodies;
            if (method.body != std::string::npos)
                bodies.push_back({ info.source, method.signature, method.nameAt, method.body });
            else
                bodies = index.bodiesOf(info.name, method.name, &method.signature);
            const auto allowance = allowed.find(qualified);
            if (allowance != allowed.end()) {
                allowance->second.matched = true;
                if (!bodies.empty() && std::all_of(bodies.begin(), bodies.end(), [](const Definition &d) {
                        return isGuarded(d.source->code, d.body);
                    })) {
                    violations.push_back({ kGuardAllowList, allowance->second.line,
                        qualified + " is guarded; it needs no place on the allow-list" });
                }
                continue;
            }
            if (bodies.empty()) {
                violations.push_back({ info.source->file, info.source->lineOf(method.nameAt),
                    qualified + " is called from QML and no body of it was found" });
            }
            for (const Definition &body : bodies) {
                if (!isGuarded(body.source->code, body.body)) {
                    violations.push_back({ body.source->file, body.source->lineOf(body.nameAt),
                        qualified + " is called from QML and its body is not one guard(...) call" });
                }
            }
        }
    }
    for (const auto &[name, allowance] : allowed) {
        if (!allowance.matched) {
            violations.push_back({ kGuardAllowList, allowance.line,
                name + " names no Q_INVOKABLE or public slot of a QObject QML calls" });
        }
    }
}

// --- What QML runs while it builds an item, and the properties it writes -------------------------------------------

void checkLifecycle(const ClassIndex &index, std::vector<GuardViolation> &violations)
{
    for (const std::string_view call : kLifecycleCalls) {
        for (const Definition &body : index.bodiesNamed(call)) {
            if (isChecked(*body.source) && !isGuarded(body.source->code, body.body, call)) {
                violations.push_back({ body.source->file, body.source->lineOf(body.nameAt),
                    std::string(call)
                        + "() runs while QML builds the item and its body is not one guard(...) call "
                          "after the base call" });
            }
        }
    }
}

/// Whether the body opening at `open` only compares, assigns and emits: every call in it is a signal of `owner`, one
/// after `emit`, or one that computes a value and nothing else.
bool onlyStores(const ClassIndex &index, const ClassInfo &owner, const std::string &code, size_t open)
{
    const size_t close = closing(code, open);
    if (code.substr(open, close - open).find("new ") != std::string::npos)
        return false;
    for (size_t at = code.find('(', open); at != std::string::npos && at < close; at = code.find('(', at + 1)) {
        const auto [name, nameAt] = nameBefore(code, at);
        if (name.empty()) {
            // A grouping or a cast's parentheses, unless a lambda's.
            const size_t before = code.find_last_not_of(" \t\n", at - 1);
            if (before != std::string::npos && code[before] == ']')
                return false;
            continue;
        }
        const std::string keyword = nameBefore(code, nameAt).first;
        if (keyword == "emit" || keyword == "Q_EMIT" || contains(kPureCalls, name))
            continue;
        const ClassInfo *declaring = index.declaring(owner.name, name);
        if (!declaring || declaring->declared(name)->section != Section::Signal)
            return false;
    }
    return true;
}

void checkSetters(const ClassIndex &index, std::vector<GuardViolation> &violations)
{
    for (const ClassInfo &info : index.classes()) {
        if (!info.qobject || !info.qmlRegistered || !isUnder(info.source->file, "app"))
            continue;
        for (const std::string &setter : info.setters) {
            const ClassInfo *owner = index.declaring(info.name, setter);
            if (!owner)
                continue;
            for (const Definition &body : index.bodiesOf(owner->name, setter)) {
                if (!onlyStores(index, *owner, body.source->code, body.body)
                    && !isGuarded(body.source->code, body.body)) {
                    violations.push_back({ body.source->file, body.source->lineOf(body.nameAt),
                        owner->name + "::" + setter
                            + " is a property setter QML calls; it does more than compare, "
                              "assign and emit, and its body is not one guard(...) call" });
                }
            }
        }
    }
}

} // namespace

std::vector<GuardViolation> checkGuards(const std::filesystem::path &sourceRoot)
{
    const std::vector<Source> sources = readSources(sourceRoot, kReadRoots);
    const ClassIndex index(sources);
    std::vector<GuardViolation> violations;
    for (const Source &source : sources) {
        if (isChecked(source))
            checkCallbacks(source, index, violations);
    }
    checkQmlCallable(sourceRoot, index, violations);
    checkLifecycle(index, violations);
    checkSetters(index, violations);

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
