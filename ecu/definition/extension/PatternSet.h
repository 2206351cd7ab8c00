#pragma once
// Name patterns of definition extensions: a "$" introduces a wildcard ("$N"
// digits, "$*" any run, "$+" a non-empty run, "$?" one character, "$$" a
// dollar sign). A PatternSet tests a name against many patterns at once,
// case-insensitively for A to Z; a NamePattern matches one pattern
// case-sensitively and yields what its wildcards took, for substituting into
// the texts of a function template.
//
// Both matchers remember the (state, position) pairs that failed, so a
// pattern made of many wildcards cannot drive them into exponential
// backtracking; neither recurses over the name.

#include "framework/core/String.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorncom {

namespace detail {

// The automaton shared by the wide and the narrow pattern set, over
// character codes.
class PatternAutomaton {
public:
    // Wildcard and end-marker symbols; ordinary characters are stored above
    // them, so a control character in a name is never taken for a wildcard.
    enum : uint32_t { kEnd = 0, kDigits = 1, kAnyRun = 2, kNonEmptyRun = 3, kOneChar = 4, kFirstChar = 8 };

    // Walks the pattern; on a malformed "$" returns false with the offending
    // code in *bad (0 when "$" ends the pattern) and *badAtEnd set then.
    bool add(const uint32_t* pattern, std::size_t length, uint32_t& id, uint32_t& bad, bool& badAtEnd);
    uint32_t match(const uint32_t* name, std::size_t length) const;
    void clear();
    bool isEmpty() const { return m_next.empty(); }

private:
    uint32_t step(uint32_t state, uint32_t symbol) const;
    uint32_t moveOrCreate(uint32_t state, uint32_t symbol);
    static uint64_t key(uint32_t state, uint32_t symbol) { return (uint64_t(state) << 32) | symbol; }

    std::unordered_map<uint64_t, uint32_t> m_next;
    uint32_t m_lastState = 0;
};

}  // namespace detail

// A pattern set over wide texts (the option lists) or over narrow UTF-8
// texts (function template ids). add throws vorn::Exception "Unexpected
// character after '$' (%0)": %0 is the character's code in the wide set
// and the character itself in the narrow set.
template <class Text>
class BasicPatternSet {
public:
    // The id of the pattern (non-zero); the same pattern again, or one that
    // differs only in the case of A to Z, gives the id of the first.
    uint32_t add(const Text& pattern);
    // The id of a pattern the whole name matches, or 0.
    uint32_t match(const Text& name) const;
    void clear() { m_automaton.clear(); }
    bool isEmpty() const { return m_automaton.isEmpty(); }

private:
    detail::PatternAutomaton m_automaton;
};

using PatternSet = BasicPatternSet<vorn::String>;
using NarrowPatternSet = BasicPatternSet<std::string>;

// The ECMAScript regular expression a pattern stands for: syntax characters
// escaped, "$$" as "\$", and each other wildcard one capture group.
std::string patternToRegex(std::string_view pattern);

// One pattern compiled for whole-name matching with captures, with the
// semantics of its ECMAScript expression (greedy groups, "." not matching a
// line terminator, case-sensitive).
class NamePattern {
public:
    NamePattern() = default;
    explicit NamePattern(std::string_view pattern);

    // Whether the whole name matches; captures[0] is the name, captures[i]
    // what wildcard i took.
    bool match(std::string_view name, std::vector<std::string>* captures = nullptr) const;
    std::size_t groupCount() const { return m_groups; }
    const std::string& regex() const { return m_regex; }

private:
    enum Kind : uint8_t { Literal, Digits, AnyRun, NonEmptyRun, OneChar };
    struct Element {
        Kind kind;
        std::string text;  // a Literal's characters
    };

    std::vector<Element> m_elements;
    std::size_t m_groups = 0;
    std::string m_regex;
};

NamePattern compileNamePattern(std::string_view pattern);

// The text with "$$", "$&", "$`", "$'" and "$n" / "$nn" replaced from the
// captures of a whole-name match, as ECMAScript replacement formats do.
std::string formatMatch(const std::vector<std::string>& captures, std::string_view text);

}  // namespace vorncom
