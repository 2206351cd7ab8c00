#pragma once
// The value lists of calibration aspects: one aspect item (an object's name,
// units, shape and values), the reader of its "values" text and the writer
// of that text's canonical form, and the small helpers the aspect file
// reader and writer use around them.
//
// A value list is one literal, or groups "[ ... ]" whose literals fill the
// item's shape first index fastest, ";" starting the next row and each
// further group the next page: "[ 1 2 3;\n  4 5 6 ]".

#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "framework/core/String.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace vorn::parsers {
class DefinitionLexer;
class SourceFile;
}  // namespace vorn::parsers

namespace vorncom {

// The places of an item's shape, first index fastest: as many as the shape
// has, of which only those given a value are kept. A shape claimed far
// beyond the values a file holds costs no more than those values; a place
// never given one reads as an empty value.
template <class T>
class AspectPlaces {
public:
    AspectPlaces() = default;
    AspectPlaces(std::initializer_list<T> values) {
        for (const T& value : values) push_back(value);
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    void clear() {
        m_size = 0;
        m_kept.clear();
    }
    // Places beyond n are dropped; new places are empty.
    void resize(std::size_t n) {
        m_kept.erase(m_kept.lower_bound(n), m_kept.end());
        m_size = n;
    }
    void push_back(const T& value) { m_kept[m_size++] = value; }

    const T& operator[](std::size_t i) const {
        const auto found = m_kept.find(i);
        return found == m_kept.end() ? none() : found->second;
    }
    // Keeps the place (within size) for the caller to write.
    T& operator[](std::size_t i) { return m_kept[i]; }
    const T& front() const { return (*this)[0]; }

    // Whether the place was given a value.
    bool isKept(std::size_t i) const { return m_kept.count(i) != 0; }
    std::size_t keptCount() const { return m_kept.size(); }
    // One past the last kept place before end, or begin when there is none
    // in [begin, end).
    std::size_t keptEnd(std::size_t begin, std::size_t end) const {
        auto it = m_kept.lower_bound(end);
        if (it == m_kept.begin()) return begin;
        --it;
        return it->first >= begin ? it->first + 1 : begin;
    }

    // Equal when every place reads the same.
    bool operator==(const AspectPlaces& other) const {
        if (m_size != other.m_size) return false;
        for (const auto& [i, value] : m_kept)
            if (!(other[i] == value)) return false;
        for (const auto& [i, value] : other.m_kept)
            if (!((*this)[i] == value)) return false;
        return true;
    }

    class const_iterator {
    public:
        const_iterator(const AspectPlaces* places, std::size_t i) : m_places(places), m_i(i) {}
        const T& operator*() const { return (*m_places)[m_i]; }
        const_iterator& operator++() {
            ++m_i;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_i == other.m_i; }

    private:
        const AspectPlaces* m_places;
        std::size_t m_i;
    };
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, m_size); }

private:
    static const T& none() {
        static const T value{};
        return value;
    }

    std::size_t m_size = 0;
    std::map<std::size_t, T> m_kept;
};

class CalibrationAspectItem {
public:
    // Unit name, quantity and system text, as the aspect file holds them.
    using Units = std::array<vorn::String, 3>;

    vorn::String name;
    Units units;
    std::vector<vorn::String> altNames;
    // Count 0 is a single value.
    Dimensions dims;
    // Flat, first index fastest; valueTexts[i] is the text values[i] was
    // read from. A place holds a value when its Var has a type or its text
    // is not empty.
    AspectPlaces<Var> values;
    AspectPlaces<vorn::String> valueTexts;

    bool holdsValue(std::size_t i) const { return values[i].isDefined() || !valueTexts[i].empty(); }
};

// Reads one "values" text into an item whose dims are set. Lives for one
// parse.
class CalibrationAspectValueParser {
public:
    // Sizes the item's values and texts to its shape (empty Vars and texts,
    // none of them kept). Throws vorn::Exception for a shape of more values
    // than any calibration object has.
    CalibrationAspectValueParser(CalibrationAspectItem& item, const char* begin, const char* end);
    ~CalibrationAspectValueParser();
    CalibrationAspectValueParser(const CalibrationAspectValueParser&) = delete;
    CalibrationAspectValueParser& operator=(const CalibrationAspectValueParser&) = delete;

    // Throws vorn::parsers::ExpectedSymbolError<lang_c::Symbol> (code 1001)
    // for a token other than a literal, ";" or "]" inside a group; what was
    // stored before stays. A minus sign directly before a number belongs to
    // the number, so the negative values the writer writes read back.
    // Places no literal reaches stay empty; a literal alone is the single
    // value, whatever the shape; a literal without a place is dropped.
    void parse();

private:
    // True when the current token is a literal (a negative number taken
    // whole); its text goes to tokenText.
    bool takeLiteral();
    void store();
    void expectSemicolon();

    CalibrationAspectItem& m_item;
    std::unique_ptr<vorn::parsers::SourceFile> m_source;
    std::unique_ptr<vorn::parsers::DefinitionLexer> m_lexer;
    SiteIndex m_site;
    IndexMode m_indexMode = kIndexFirstFastest;
    vorn::String m_tokenText;
};

// The item's values in canonical form; nothing when it has no values (the
// field is then left out). Texts that would not read back as the same number
// literal, and values without a type, are written quoted with C escapes.
// Places never given a value at the end of a row, of a page or of the list
// are left out, so that they read back empty without being written.
std::optional<vorn::String> writeAspectValues(const CalibrationAspectItem& item);

// "a;b;c" into its parts (an empty text gives none).
std::vector<vorn::String> splitAltNames(const vorn::String& text);
// The texts with separator between them; empty for none.
vorn::String joinTexts(const std::vector<vorn::String>& texts, wchar_t separator);
bool containsChar(const vorn::String& text, wchar_t character);

// The items of an aspect by name. Names are keyed in their narrow (ANSI)
// form, as the aspect files name them, so a lookup matches what the file
// would.
class CalibrationAspectItemMap {
public:
    using ItemPtr = std::shared_ptr<CalibrationAspectItem>;

    // Replaces an item of the same narrow name.
    void add(const ItemPtr& item);
    bool remove(const vorn::String& name);
    ItemPtr findItem(const vorn::String& name) const;
    std::size_t size() const { return m_items.size(); }
    void clear() { m_items.clear(); }

private:
    std::unordered_map<std::string, ItemPtr> m_items;
};

}  // namespace vorncom
