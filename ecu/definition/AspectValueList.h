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
#include <deque>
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
    // read from.
    std::deque<Var> values;
    std::deque<vorn::String> valueTexts;
};

// Reads one "values" text into an item whose dims are set. Lives for one
// parse.
class CalibrationAspectValueParser {
public:
    // Sizes the item's values and texts to its shape (empty Vars and texts).
    // Throws vorn::Exception, before sizing anything, for a shape of more
    // values than the text has literals.
    CalibrationAspectValueParser(CalibrationAspectItem& item, const char* begin, const char* end);
    ~CalibrationAspectValueParser();
    CalibrationAspectValueParser(const CalibrationAspectValueParser&) = delete;
    CalibrationAspectValueParser& operator=(const CalibrationAspectValueParser&) = delete;

    // Throws vorn::parsers::ExpectedSymbolError<lang_c::Symbol> (code 1001)
    // for a token other than a literal, ";" or "]" inside a group; what was
    // stored before stays. A minus sign directly before a number belongs to
    // the number, so the negative values the writer writes read back.
    // Throws vorn::Exception when the list leaves a place of the shape
    // without a value (a single literal fills a shape of one value only).
    void parse();

private:
    // True when the current token is a literal (a negative number taken
    // whole); its text goes to tokenText.
    bool takeLiteral();
    void store();
    void expectSemicolon();
    static uint64_t countLiterals(const char* begin, const char* end);
    [[noreturn]] void throwTooFewValues(uint64_t values, uint64_t places) const;

    CalibrationAspectItem& m_item;
    std::unique_ptr<vorn::parsers::SourceFile> m_source;
    std::unique_ptr<vorn::parsers::DefinitionLexer> m_lexer;
    SiteIndex m_site;
    IndexMode m_indexMode = kIndexFirstFastest;
    vorn::String m_tokenText;
    // Which places of the shape a literal has filled.
    std::vector<bool> m_placed;
    std::size_t m_placedCount = 0;
};

// The item's values in canonical form; nothing when it has no values (the
// field is then left out). Texts that would not read back as the same number
// literal, and values without a type, are written quoted with C escapes.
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
