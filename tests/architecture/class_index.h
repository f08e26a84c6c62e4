#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavoni::architecture {

/// One C++ file with its comments and literals blanked (see `codeOnly`).
struct Source
{
    std::string file; ///< relative to the source root
    std::string code;
    std::vector<size_t> lineStarts;

    /// The 1-based line that holds `offset`.
    int lineOf(size_t offset) const;
};

/// The C++ files under each of `folders` of `sourceRoot`, sorted by path.
std::vector<Source> readSources(const std::filesystem::path &sourceRoot, const std::vector<std::string_view> &folders);

bool isUnder(std::string_view file, std::string_view folder);

// --- Reading code by brackets and words -----------------------------------------------------------------------------

/// The bracket that closes the one at `open`, or npos.
size_t closing(const std::string &code, size_t open);
size_t skipSpace(const std::string &code, size_t i);
/// The word (identifier) that starts at `i`, or empty.
std::string_view wordAt(const std::string &code, size_t i);
/// The name that ends just before `end` (spaces between allowed), with its start.
std::pair<std::string, size_t> nameBefore(const std::string &code, size_t end);
/// The top-level arguments of the call whose parentheses are at `open` and `close`, as [start, end) ranges.
std::vector<std::pair<size_t, size_t>> argumentsOf(const std::string &code, size_t open, size_t close);

// --- Classes and their member functions -----------------------------------------------------------------------------

/// How a member function is declared in its class.
enum class Section {
    Other,
    Invokable, ///< Q_INVOKABLE
    PublicSlot,
    Signal,
};

/// A member function declared in a class body.
struct Method
{
    std::string name;
    std::string signature; ///< parameter types only, so a declaration and its definition read alike
    size_t nameAt;
    size_t body; ///< npos when only declared there
    Section section;
};

/// A class or struct body.
struct ClassInfo
{
    const Source *source;
    std::string name;
    size_t open;
    size_t close;
    bool qobject = false; ///< declares Q_OBJECT
    bool qmlRegistered = false; ///< declares one of the QML_ registration macros that make a type
    std::vector<std::string> bases; ///< the last name of each
    std::vector<Method> methods;
    std::vector<std::string> setters; ///< the WRITE functions of its Q_PROPERTYs

    const Method *declared(std::string_view method) const;
};

/// A body of a member function, in its class or out of it.
struct Definition
{
    const Source *source;
    std::string signature;
    size_t nameAt;
    size_t body;
};

/// The classes of a set of sources, and every member function body they hold, found by class and method name.
class ClassIndex
{
public:
    explicit ClassIndex(const std::vector<Source> &sources);

    const std::vector<ClassInfo> &classes() const { return m_classes; }

    /// The class of that name and the classes it derives from that the sources declare, nearest first; the first
    /// that declares `method`, or none when only a base outside the sources can (Qt's own).
    const ClassInfo *declaring(const std::string &className, std::string_view method) const;

    /// The bodies of `className::method`; with a signature, those that read alike (all of the name when none do).
    std::vector<Definition> bodiesOf(
        const std::string &className, const std::string &method, const std::string *signature = nullptr) const;

    /// Every body of a member function named `method`, of any class.
    std::vector<Definition> bodiesNamed(std::string_view method) const;

    /// Every member function body of the sources, by "Class::method"; out of their class, constructors count too.
    const std::map<std::string, std::vector<Definition>> &bodies() const { return m_bodies; }

private:
    std::vector<ClassInfo> m_classes;
    std::multimap<std::string, size_t> m_byName;
    std::map<std::string, std::vector<Definition>> m_bodies; // by Class::method
};

/// Whether the body opening at `open` is one guard(...) call, returned or not, and nothing else; with
/// `afterBaseCall`, a call `Base::<afterBaseCall>()` may come first.
bool isGuarded(const std::string &code, size_t open, std::optional<std::string_view> afterBaseCall = std::nullopt);

} // namespace tavoni::architecture
