/*
 * Checks a source tree against the layer map in docs/architecture.md. parseLayerTable turns the
 * document's tables into a LayerMap, throws on a malformed one, and has computeReach add the
 * indirect uses that LayerMap::allows relies on. checkTree then collects which layers define each
 * class, scans the sources line by line, and last reads the CMake files for targets, sources and
 * links. What breaks the map is gathered as findings with path and line, so one run reports them
 * together. C++ and CMake are read as text, by small scanners and regular expressions, without a
 * compiler.
 */
#include "tools/archcheck/ArchCheck.h"

#include <algorithm>
#include <fstream>
#include <functional>
// GCC 12 takes std::regex's own automaton states for uninitialised: a false
// positive inside the standard library.
#pragma GCC diagnostic push
#if !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#pragma GCC diagnostic pop
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace archcheck {
namespace {

std::string trim(const std::string& s) {
    const char* ws = " \t\r";
    size_t b = s.find_first_not_of(ws);
    // Blank input has to return here: b is npos, and substr would throw for it.
    if (b == std::string::npos)
        return {};
    size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

// A cell's comma-separated names, backticks removed.
std::vector<std::string> names(const std::string& cell) {
    std::vector<std::string> out;
    std::string item;
    std::stringstream in(cell);
    while (std::getline(in, item, ',')) {
        // Backticks go before the trim, so blanks inside them are removed too. An item left empty
        // is dropped: "`a`, , b" gives a and b, and a blank cell gives no names.
        item.erase(std::remove(item.begin(), item.end(), '`'), item.end());
        item = trim(item);
        if (!item.empty())
            out.push_back(item);
    }
    return out;
}

// Splits a table row into trimmed cells. The outer bars are cut off first, so "| a | b |" gives
// two cells and not four. A row that does not begin and end with a bar gives none, which
// parseLayerTable then refuses by the cell count.
std::vector<std::string> cells(const std::string& row) {
    std::vector<std::string> out;
    std::string t = trim(row);
    if (t.size() < 2 || t.front() != '|' || t.back() != '|')
        return out;
    std::string inner = t.substr(1, t.size() - 2);
    std::string cell;
    std::stringstream in(inner);
    while (std::getline(in, cell, '|'))
        out.push_back(trim(cell));
    // getline yields nothing after a final bar, so an empty last cell is added by hand: "|a||" has
    // the inner text "a|" and must give two cells.
    if (!inner.empty() && inner.back() == '|')
        out.push_back({});
    return out;
}

// The prefix has to end at a slash or at the end of the path: "lib/base" covers
// "lib/base/io/File.h" but not "lib/basement/File.h". The folder must therefore be given without a
// trailing slash.
bool startsWithFolder(const std::string& path, const std::string& folder) {
    if (path.compare(0, folder.size(), folder) != 0)
        return false;
    return path.size() == folder.size() || path[folder.size()] == '/';
}

std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// True when some folder on the path is named exactly "tests". The slashes keep "lib/mytests/a.cpp"
// out. Paths are expected relative to the root and with forward slashes.
bool isTestPath(const std::string& rel) { return rel.rfind("tests/", 0) == 0 || rel.find("/tests/") != std::string::npos; }

// The folder whose tests a test path belongs to ("lib/base" for
// "lib/base/tests/Fixture.h").
std::string testOwner(const std::string& rel) {
    // Tests directly under the root have no owner, shown by an empty string. For other paths the
    // first "/tests/" decides; a path that isTestPath refuses would come back whole.
    if (rel.rfind("tests/", 0) == 0)
        return {};
    return rel.substr(0, rel.find("/tests/"));
}

// The folder of the test program that a folder's tests belong to: the
// nearest folder at or above it with a CMakeLists.txt (a parent's file
// compiles the tests of its sub-folders that have none).
std::string programFolder(const fs::path& root, const std::string& owner, std::map<std::string, std::string>& cache) {
    auto known = cache.find(owner);
    if (known != cache.end())
        return known->second;
    std::string folder = owner;
    // Climbs one folder a round, from "lib/base/io" to "lib/base" to "lib". If none of them has
    // the file the result is the empty string, which stands for the root.
    while (!folder.empty() && !fs::is_regular_file(root / folder / "CMakeLists.txt")) {
        const size_t slash = folder.rfind('/');
        folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
    }
    // Cached under the owner that was asked for, so the next query for it touches no files.
    // checkTree uses one cache for sources and CMake files alike.
    return cache[owner] = folder;
}

// Goes by the end of the name, so both "testsupport" and a name like "guitestsupport" count. The
// length test has to come first: for a shorter name the subtraction would wrap around and compare
// would throw.
bool isTestSupport(const Layer& layer) {
    const std::string suffix = "testsupport";
    return layer.name.size() >= suffix.size() &&
           layer.name.compare(layer.name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Works on the folder's own name at whatever depth it lies. "build" is matched as a prefix, which
// covers "build-debug" too, so a source folder must not have a name that begins that way.
bool skippedFolder(const fs::path& p) {
    const std::string name = p.filename().string();
    return name.rfind("build", 0) == 0 || name == ".git" || name == "third_party";
}

// One CMake argument with the line it starts on, so that a finding in a long call points at the
// argument and not at the call.
struct Token {
    std::string text;
    int line = 0;
};

struct CMakeCall {
    std::string command;
    std::vector<Token> args;
};

// The calls of interest in a CMake file, with the line of each argument.
std::vector<CMakeCall> cmakeCalls(const std::string& text) {
    static const std::set<std::string> wanted = {"calvix_library", "calvix_tests", "add_library", "add_executable",
                                                 "target_link_libraries", "target_sources", "set", "list"};
    std::vector<CMakeCall> calls;
    int line = 1;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\n') {
            ++line;
            ++i;
        } else if (c == '#') {
            while (i < n && text[i] != '\n')
                ++i;
        } else if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
            size_t b = i;
            while (i < n && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '_'))
                ++i;
            std::string word = text.substr(b, i - b);
            // A word is a call only if a parenthesis follows, with blanks or tabs allowed between.
            // Otherwise scanning goes on right after the word.
            size_t j = i;
            while (j < n && (text[j] == ' ' || text[j] == '\t'))
                ++j;
            if (j >= n || text[j] != '(')
                continue;
            i = j + 1;
            CMakeCall call{word, {}};
            // Counts open parentheses, so that nested ones, as in if((A) AND B), do not end the
            // call early. They stay part of the argument's text.
            int depth = 1;
            std::string cur;
            int curLine = line;
            // Ends the current argument. Nothing is added when cur is empty, so a run of blanks
            // makes no empty arguments.
            auto flush = [&] {
                if (!cur.empty())
                    call.args.push_back({cur, curLine});
                cur.clear();
            };
            while (i < n && depth > 0) {
                char d = text[i];
                if (d == '\n') {
                    flush();
                    ++line;
                } else if (d == '#') {
                    flush();
                    while (i < n && text[i] != '\n')
                        ++i;
                    // The newline that ends the comment is left for the next round, which counts
                    // the line.
                    continue;
                } else if (d == '"') {
                    // Quoted text is passed over and does not become an argument; only its
                    // newlines are counted, to keep later line numbers right.
                    flush();
                    ++i;
                    while (i < n && text[i] != '"') {
                        if (text[i] == '\n')
                            ++line;
                        ++i;
                    }
                } else if (d == '(') {
                    ++depth;
                    cur += d;
                } else if (d == ')') {
                    if (--depth == 0) {
                        flush();
                        // The break skips the common step at the end of the loop, so the closing
                        // parenthesis is passed here.
                        ++i;
                        break;
                    }
                    cur += d;
                } else if (d == ' ' || d == '\t' || d == '\r') {
                    flush();
                } else {
                    if (cur.empty())
                        curLine = line;
                    cur += d;
                }
                ++i;
            }
            // A call that is not wanted is dropped only now, after its arguments were consumed.
            // Skipping it earlier would let a word followed by a parenthesis inside them pass for
            // a call.
            if (wanted.count(call.command))
                calls.push_back(std::move(call));
        } else {
            ++i;
        }
    }
    return calls;
}

// A true result also promises at least one argument, so callers may read args[0] as the target's
// name.
bool definesTarget(const CMakeCall& call) {
    return !call.args.empty() && (call.command == "calvix_library" || call.command == "calvix_tests" ||
                                  call.command == "add_library" || call.command == "add_executable");
}

// What checkTree keeps of a target between its passes: the layer whose rules its links follow, and
// whether it is a test, which widens what LayerMap::allows accepts.
struct TargetInfo {
    const Layer* layer = nullptr;
    bool test = false;
};

using Variables = std::map<std::string, std::vector<Token>>;

// What set() and list(APPEND) give each variable, over all CMake files: a
// link named through a variable is still a link.
Variables collectVariables(const std::vector<std::vector<CMakeCall>>& files) {
    static const std::set<std::string> setKeywords = {"CACHE", "PARENT_SCOPE", "FORCE", "STRING", "INTERNAL", "BOOL",
                                                      "PATH", "FILEPATH"};
    Variables variables;
    for (const auto& calls : files)
        for (const CMakeCall& call : calls) {
            // Index of the first value; the variable's name stands just before it. That is 1 for
            // set(NAME a b) and 2 for list(APPEND NAME a).
            size_t first = 0;
            if (call.command == "set" && !call.args.empty())
                first = 1;
            else if (call.command == "list" && call.args.size() >= 2 && call.args[0].text == "APPEND")
                first = 2;
            else
                continue;
            const std::string& name = call.args[first - 1].text;
            auto& values = variables[name];
            for (size_t i = first; i < call.args.size(); ++i) {
                if (setKeywords.count(call.args[i].text))
                    break;
                // Values add up over all calls and files, without regard to order or conditions: a
                // variable set in both branches of an if holds both lists, and the links of either
                // branch are checked. The first keyword ends them, so set(A x CACHE PATH) gives x
                // alone.
                values.push_back(call.args[i]);
            }
        }
    return variables;
}

// The arguments with each ${NAME} replaced by the variable's values (at the
// line of the use); names of variables that are not ours stay as they are.
std::vector<Token> expand(const std::vector<Token>& args, const Variables& variables, int depth = 0) {
    // Only an argument that is one whole reference is replaced; "lib_${X}" stays as it is.
    static const std::regex reference(R"(^\$\{(\w+)\}$)");
    std::vector<Token> out;
    for (const Token& t : args) {
        std::smatch m;
        auto found = variables.end();
        // The depth limit ends references that lead back to themselves. set(A ${A} x) is collected
        // as the values ${A} and x, and would otherwise expand without end; at depth 8 the
        // reference is kept as plain text.
        if (depth < 8 && std::regex_match(t.text, m, reference))
            found = variables.find(m[1].str());
        if (found == variables.end()) {
            out.push_back(t);
            continue;
        }
        std::vector<Token> values = expand(found->second, variables, depth + 1);
        for (Token& v : values)
            v.line = t.line;
        // A known variable with no values adds nothing, so the result can be empty even when args
        // was not. checkTree tests for that before it reads the target's name.
        out.insert(out.end(), values.begin(), values.end());
    }
    return out;
}

// The cast is needed: where char is signed, a byte of a UTF-8 character is negative, and isalnum
// is undefined for such a value.
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The classes and structs a source defines (a body or a base list follows
// the name): forward declarations, friends and scoped enums are left out.
std::vector<std::string> definedClasses(const std::string& text) {
    std::vector<std::string> out;
    // The word before the current one, which tells "enum class" and "friend class" from a
    // definition.
    std::string previous;
    size_t i = 0;
    const size_t n = text.size();
    auto skipSpace = [&](size_t j) {
        while (j < n && std::isspace(static_cast<unsigned char>(text[j])))
            ++j;
        return j;
    };
    auto word = [&](size_t j, size_t& end) {
        end = j;
        while (end < n && isIdentifierChar(text[end]))
            ++end;
        return text.substr(j, end - j);
    };
    while (i < n) {
        if (text.compare(i, 2, "//") == 0) {
            while (i < n && text[i] != '\n')
                ++i;
            continue;
        }
        if (text.compare(i, 2, "/*") == 0) {
            const size_t e = text.find("*/", i + 2);
            i = e == std::string::npos ? n : e + 2;
            continue;
        }
        if (text[i] == '"') {
            ++i;
            // An escape takes two characters, so an escaped quote does not end the string. A
            // newline does end it, which keeps an unpaired quote from swallowing the rest of the
            // source.
            while (i < n && text[i] != '"' && text[i] != '\n')
                i += text[i] == '\\' ? 2 : 1;
            ++i;
            continue;
        }
        if (!isIdentifierChar(text[i]) || (i > 0 && isIdentifierChar(text[i - 1]))) {
            ++i;
            continue;
        }
        size_t end;
        const std::string w = word(i, end);
        if ((w == "class" || w == "struct") && previous != "enum" && previous != "friend") {
            size_t j = skipSpace(end);
            size_t nameEnd;
            std::string name = word(j, nameEnd);
            // An export macro between the keyword and the name.
            size_t k = skipSpace(nameEnd);
            // A name in capitals is taken for a macro only if another word follows it: "class
            // EXPORT Foo {" gives Foo, while "class IO {" gives IO.
            if (!name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
                    return std::isupper(static_cast<unsigned char>(c)) || c == '_' || std::isdigit(static_cast<unsigned char>(c));
                }) && k < n && isIdentifierChar(text[k])) {
                name = word(k, nameEnd);
                k = skipSpace(nameEnd);
            }
            size_t finalEnd;
            if (word(k, finalEnd) == "final")
                k = skipSpace(finalEnd);
            // A single colon begins a base list, a double one continues a qualified name. "struct
            // Foo : Bar {" defines Foo; "struct Outer::Inner {" is not recorded under Outer, and
            // "class Foo;" has neither brace nor colon.
            const bool body = k < n && (text[k] == '{' || (text[k] == ':' && (k + 1 >= n || text[k + 1] != ':')));
            if (!name.empty() && body)
                out.push_back(name);
        }
        previous = w;
        // Goes on right after this word and not after the class, so bodies are scanned as well and
        // nested classes are found.
        i = end;
    }
    return out;
}

// The class of an out-of-line member definition that begins this line
// ("wxColour SmartColour::toColour() const {"), or empty.
std::string memberDefinitionClass(const std::string& line) {
    // Only a line that begins in its first column can start a definition here; an indented
    // "Foo::bar();" is a statement inside some body.
    if (line.empty() || std::isspace(static_cast<unsigned char>(line[0])) || line[0] == '#' || line[0] == '}' ||
        line.compare(0, 2, "//") == 0)
        return {};
    const size_t paren = line.find('(');
    if (paren == std::string::npos)
        return {};
    // Qualifiers in the parameter list must not count, so only the text before the first
    // parenthesis is searched. An equals sign there means an initialised variable, as in "int n =
    // Foo::count();".
    const std::string head = line.substr(0, paren);
    if (head.find('=') != std::string::npos || head.rfind("using ", 0) == 0 || head.rfind("return ", 0) == 0 ||
        head.rfind("namespace", 0) == 0)
        return {};
    // The qualifiers before the member; the outermost class among them
    // (classes here are capitalised, namespaces are not) is the one whose
    // layer counts, so that "Outer::Writer::Writer" is Outer's.
    static const std::regex member(R"(((?:\w+::)+)~?(\w+|operator\s*\S+)\s*$)");
    std::smatch m;
    if (!std::regex_search(head, m, member))
        return {};
    const std::string chain = m[1].str();
    // Walks the qualifiers from the left. For "void vorn::Outer::Writer::close" the chain is
    // "vorn::Outer::Writer::"; vorn begins with a small letter and is passed, and Outer is
    // returned.
    for (size_t b = 0, e; (e = chain.find("::", b)) != std::string::npos; b = e + 2) {
        const std::string part = chain.substr(b, e - b);
        if (!part.empty() && std::isupper(static_cast<unsigned char>(part[0])))
            return part;
    }
    return {};
}


// Fills every layer's reach: what it lists, and what those reach in turn.
// A use that leads back to a layer would make every layer on the way use
// every other; the map is refused, naming the circle.
void computeReach(LayerMap& map) {
    // Points into map.layers, which must not grow or be reordered while this runs.
    std::map<std::string, Layer*> byName;
    for (Layer& l : map.layers)
        byName[l.name] = &l;
    // open marks the layers on the current path, so meeting one again means a circle. unseen must
    // stay the first enumerator, because state[...] creates a missing entry with the value zero.
    enum class State { unseen, open, done };
    std::map<std::string, State> state;
    std::vector<std::string> path;
    std::function<void(Layer&)> visit = [&](Layer& layer) {
        state[layer.name] = State::open;
        path.push_back(layer.name);
        for (const std::string& used : layer.mayUse) {
            Layer& next = *byName.at(used);
            if (state[used] == State::open) {
                std::string circle;
                // Only the path from the repeated layer onwards is the circle. With the path app,
                // gui, base and base using gui, the message shows "gui -> base -> gui" and leaves
                // app out. A layer that lists itself is refused the same way.
                for (auto it = std::find(path.begin(), path.end(), used); it != path.end(); ++it)
                    circle += *it + " -> ";
                throw std::runtime_error("docs/architecture.md: the layers use each other in a circle: " + circle +
                                         used);
            }
            if (state[used] == State::unseen)
                visit(next);
            // next is finished by now, so its reach is complete and can be copied. If app uses gui
            // and gui uses base, gui gets base first and app then gets both.
            layer.reach.insert(used);
            layer.reach.insert(next.reach.begin(), next.reach.end());
        }
        path.pop_back();
        state[layer.name] = State::done;
    };
    for (Layer& l : map.layers)
        if (state[l.name] == State::unseen)
            visit(l);
}

}  // namespace

// The longest matching folder wins, so a sub-folder can be a layer of its own: with "app" and
// "app/base" both listed, app/base/Box.h belongs to the second. If two layers list the same
// folder, the later row is taken. Null means that no layer covers the path.
const Layer* LayerMap::layerOfPath(const std::string& rel) const {
    const Layer* best = nullptr;
    size_t bestLength = 0;
    for (const Layer& l : layers)
        for (const std::string& f : l.folders)
            if (startsWithFolder(rel, f) && f.size() >= bestLength) {
                best = &l;
                bestLength = f.size();
            }
    return best;
}

// Compares whole target names. checkTree reads a null result in two ways: a linked name is then no
// layer's target and passes, while a library defined in the tree is reported.
const Layer* LayerMap::layerOfTarget(const std::string& target) const {
    for (const Layer& l : layers)
        if (std::find(l.targets.begin(), l.targets.end(), target) != l.targets.end())
            return &l;
    return nullptr;
}

// The result points into layers, so it holds only while that list stays unchanged. The parser uses
// it just as a test for null while it is still adding layers.
const Layer* LayerMap::find(const std::string& name) const {
    for (const Layer& l : layers)
        if (l.name == name)
            return &l;
    return nullptr;
}

// Relies on reach, which computeReach must have filled; mayUse alone would refuse indirect uses.
// test only adds permissions: whatever a layer's code may use, its tests may use too.
bool LayerMap::allows(const Layer& from, const Layer& to, bool test) const {
    if (from.name == to.name || from.reach.count(to.name))
        return true;
    if (!test)
        return false;
    if (to.name == "testsupport")
        return true;
    // A test-support layer of its own (the shared fixtures of some layers)
    // serves the tests that could use everything it uses themselves. Its
    // direct uses are enough to look at: a layer within reach brings its own
    // reach along. The depth bounds a map read without its cycle check.
    std::function<bool(const Layer&, int)> withinReach = [&](const Layer& support, int depth) {
        if (depth > 64)
            return false;
        // If gui reaches base, gui's tests may use a support layer that uses gui and base, but not
        // one that also uses app. A layer out of reach is accepted only if it is test support
        // itself and passes this same check.
        for (const std::string& used : support.mayUse) {
            if (used == from.name || used == "testsupport" || from.reach.count(used))
                continue;
            const Layer* next = find(used);
            if (!next || !isTestSupport(*next) || !withinReach(*next, depth + 1))
                return false;
        }
        return true;
    };
    return isTestSupport(to) && withinReach(to, 0);
}

LayerMap parseLayerTable(const std::string& markdown) {
    static const std::regex header(R"(^\|\s*Layer\s*\|\s*Folders\s*\|\s*Targets\s*\|\s*May use\s*\|\s*$)");
    std::istringstream in(markdown);
    std::string row;
    int lineNo = 0;
    bool inTable = false;
    bool sawHeader = false;
    LayerMap map;
    while (std::getline(in, row)) {
        ++lineNo;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (!inTable) {
            if (std::regex_match(row, header)) {
                inTable = sawHeader = true;
                // The separator line is read without a look at it, but counted, so that later
                // messages name the right line.
                std::getline(in, row);  // the |---| line
                ++lineNo;
            }
            continue;
        }
        // The first line that is blank or does not start with a bar ends the table. The blank test
        // comes first because the other one reads a character.
        if (trim(row).empty() || trim(row)[0] != '|')
            break;
        std::vector<std::string> c = cells(row);
        // A row without its closing bar arrives here with no cells and is refused too. Blank cells
        // are allowed except for the name.
        if (c.size() != 4 || c[0].empty())
            throw std::runtime_error("docs/architecture.md:" + std::to_string(lineNo) +
                                     ": a layer row needs four cells and a name");
        Layer layer;
        layer.name = c[0];
        layer.folders = names(c[1]);
        layer.targets = names(c[2]);
        for (const std::string& u : names(c[3]))
            layer.mayUse.insert(u);
        // Names are the keys in computeReach and allows, so two layers with one name could not be
        // told apart.
        if (map.find(layer.name))
            throw std::runtime_error("docs/architecture.md:" + std::to_string(lineNo) + ": layer \"" + layer.name +
                                     "\" appears twice");
        map.layers.push_back(std::move(layer));
    }
    if (!sawHeader)
        throw std::runtime_error("docs/architecture.md: no layer table (| Layer | Folders | Targets | May use |)");
    static const std::regex namespaceHeader(R"(^\|\s*Namespace\s*\|\s*Layer\s*\|\s*$)");
    // Reads the document again from the top, so the namespace table may stand before or after the
    // layer table. It is optional, and its rows can be checked only now that the layers are known.
    std::istringstream again(markdown);
    lineNo = 0;
    inTable = false;
    while (std::getline(again, row)) {
        ++lineNo;
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        if (!inTable) {
            if (std::regex_match(row, namespaceHeader)) {
                inTable = true;
                std::getline(again, row);
                ++lineNo;
            }
            continue;
        }
        if (trim(row).empty() || trim(row)[0] != '|')
            break;
        std::vector<std::string> c = cells(row);
        // A row without exactly two cells gets no name, so the next condition stops at its first
        // half and does not read c[1].
        const std::vector<std::string> name = c.size() == 2 ? names(c[0]) : std::vector<std::string>{};
        if (name.size() != 1 || !map.find(trim(c[1])))
            throw std::runtime_error("docs/architecture.md:" + std::to_string(lineNo) +
                                     ": a namespace row needs one namespace and a layer of the map");
        map.namespaces.push_back({name[0], trim(c[1])});
    }
    // Checked after the whole table is read, because a row may name a layer listed further down.
    // It must come before computeReach, which looks each used name up and counts on finding it.
    for (const Layer& l : map.layers)
        for (const std::string& u : l.mayUse)
            if (!map.find(u))
                throw std::runtime_error("docs/architecture.md: layer \"" + l.name + "\" may use \"" + u +
                                         "\", which is no layer");
    computeReach(map);
    return map;
}

// Findings come pass by pass: source lines, unlisted library targets, repeated source names, test
// sources compiled elsewhere, then links. Within a pass the files follow their sorted paths.
// Broken rules are returned and not thrown, but the directory walk does throw if a folder cannot
// be read.
std::vector<Finding> checkTree(const fs::path& root, const LayerMap& map) {
    std::vector<Finding> findings;
    std::vector<fs::path> sources;
    std::vector<fs::path> cmakeFiles;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        if (it->is_directory()) {
            // Keeps the iterator out of the folder; the continue alone would pass over the entry
            // and still descend.
            if (skippedFolder(it->path()))
                it.disable_recursion_pending();
            continue;
        }
        const fs::path& p = it->path();
        const std::string ext = p.extension().string();
        if (ext == ".h" || ext == ".hpp" || ext == ".cpp" || ext == ".cc" || ext == ".c")
            sources.push_back(p);
        else if (p.filename() == "CMakeLists.txt" || ext == ".cmake")
            cmakeFiles.push_back(p);
    }
    // The order of a directory walk is unspecified. Sorting gives the same order of findings, and
    // the same example file for a class, on each run.
    std::sort(sources.begin(), sources.end());
    std::sort(cmakeFiles.begin(), cmakeFiles.end());

    // Where each class is defined (outside tests): the layers, and one file
    // of each for the message.
    std::map<std::string, std::map<const Layer*, std::string>> classLayers;
    std::map<fs::path, std::string> texts;
    for (const fs::path& p : sources) {
        const std::string rel = fs::relative(p, root).generic_string();
        texts[p] = readFile(p);
        const Layer* layer = map.layerOfPath(rel);
        if (!layer || isTestPath(rel))
            continue;
        // emplace keeps the first file seen for a layer. A class name defined in several layers is
        // recorded with each of them, and the member check below accepts any of those.
        for (const std::string& name : definedClasses(texts[p]))
            classLayers[name].emplace(layer, rel);
    }
    struct NamespacePattern {
        const OwnedNamespace* owned;
        const Layer* layer;
        std::regex pattern;
    };
    std::vector<NamespacePattern> namespacePatterns;
    for (const OwnedNamespace& owned : map.namespaces) {
        // Every trailing part of the name, longest first: "vorn::gui" is
        // also named "gui::..." inside namespace vorn.
        std::vector<std::string> parts;
        // For "vorn::gui" b is 0 and then 6, giving vorn and gui. At the last part e becomes 9,
        // the length, so the next b is 11 and the loop ends.
        for (size_t b = 0, e; b <= owned.name.size(); b = e + 2) {
            e = owned.name.find("::", b);
            if (e == std::string::npos)
                e = owned.name.size();
            parts.push_back(owned.name.substr(b, e - b));
        }
        std::string suffixes;
        // Builds the alternatives for the pattern; "vorn::gui" becomes "vorn::gui|gui".
        for (size_t k = 0; k < parts.size(); ++k) {
            std::string suffix;
            for (size_t j = k; j < parts.size(); ++j)
                suffix += (j > k ? "::" : "") + parts[j];
            suffixes += (k ? "|" : "") + suffix;
        }
        const std::string full = std::regex_replace(owned.name, std::regex("::"), "::");
        // Three forms match: a suffix used as a qualifier ("gui::Panel"), a namespace line that
        // names it, and the full name alone, as in "namespace g = vorn::gui;". "other::gui::Panel"
        // does not match, because a colon stands before gui.
        namespacePatterns.push_back(
            {&owned, map.find(owned.layer),
             std::regex("(^|[^\\w:])(" + suffixes + ")::\\w|\\bnamespace\\s+(\\w+::)*(" + suffixes +
                        ")\\b|(^|[^\\w:])" + full + "\\b")});
    }
    // A string is matched from its opening quote, so slashes inside "a//b" do not start a comment
    // and the code after the string is kept.
    static const std::regex stringsAndComments(R"re("([^"\\]|\\.)*"|//.*$)re");

    static const std::regex include(R"re(^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>))re");
    // The operating system's environment, user identity and folder calls
    // belong to the platform layer; called unqualified, from the global
    // namespace or through std::. A member or a function of our own that
    // has one of these names is called through an object or a namespace of
    // ours and is not matched.
    static const std::regex osCall(
        R"re((?:^|[^\w.>:]|(?:^|[^\w:])::|\bstd::)(getenv|secure_getenv|setenv|unsetenv|putenv|getuid|geteuid|getgid|getegid|mkdir|lstat)\s*\()re");
    // Application code shows its boxes through the automation-aware family
    // of app/base/core/AutomationBoxes.h, never the framework's or the
    // toolkit's box itself.
    static const std::regex directBox(R"re((?:^|[^\w])(AppMessageBox\s*\(|wxMessageBox\s*\(|wxMessageDialog\b))re");
    const std::string boxFamily = "app/base/core/AutomationBoxes.cpp";
    std::map<std::string, std::string> programs;
    for (const fs::path& p : sources) {
        const std::string rel = fs::relative(p, root).generic_string();
        const Layer* from = map.layerOfPath(rel);
        if (!from) {
            findings.push_back({rel, 0, "this folder is not in the architecture map"});
            continue;
        }
        const bool test = isTestPath(rel);
        const bool header = p.extension() == ".h" || p.extension() == ".hpp";
        std::istringstream in(texts[p]);
        std::string line;
        int lineNo = 0;
        std::smatch m;
        while (std::getline(in, line)) {
            ++lineNo;
            if (!header && !test) {
                const std::string cls = memberDefinitionClass(line);
                // A line that defines no member and a class the tree does not define both end up
                // at classLayers.end() and pass.
                auto defined = cls.empty() ? classLayers.end() : classLayers.find(cls);
                if (defined != classLayers.end() && !defined->second.count(from))
                    findings.push_back({rel, lineNo,
                                        "a member of " + cls + " is defined in " + from->name + ", but " + cls +
                                            " is declared in " + defined->second.begin()->first->name + " (" +
                                            defined->second.begin()->second + ")"});
            }
            if (!namespacePatterns.empty() &&
                (line.find("::") != std::string::npos || line.find("namespace") != std::string::npos)) {
                const std::string code = std::regex_replace(line, stringsAndComments, "");
                for (const NamespacePattern& n : namespacePatterns)
                    if (n.layer && !map.allows(*from, *n.layer, test) && std::regex_search(code, n.pattern))
                        findings.push_back({rel, lineNo,
                                            from->name + " may not name " + n.owned->name + ", which belongs to " +
                                                n.layer->name});
            }
            // The program's code reaches the operating system through the
            // platform layer; tests, test support and the tools (benches,
            // fuzzers, the test launcher) set up processes of their own.
            if (!test && !isTestSupport(*from) && from->name != "platform" && from->name != "tools" &&
                line.find('(') != std::string::npos) {
                const std::string code = std::regex_replace(line, stringsAndComments, "");
                std::smatch call;
                if (std::regex_search(code, call, osCall))
                    findings.push_back({rel, lineNo,
                                        "the operating-system call " + call[1].str() + " belongs in the platform layer"});
            }
            if (!test && rel.rfind("app/", 0) == 0 && rel != boxFamily &&
                (line.find("MessageBox") != std::string::npos || line.find("MessageDialog") != std::string::npos)) {
                const std::string code = std::regex_replace(line, stringsAndComments, "");
                std::smatch box;
                if (std::regex_search(code, box, directBox))
                    findings.push_back({rel, lineNo,
                                        "application code shows its boxes through app/base/core/AutomationBoxes.h, "
                                        "not " + std::regex_replace(box[1].str(), std::regex("[\\s(]+$"), "")});
            }
            // Leaves the round for lines that are not includes, so checks on other lines have to
            // stand above it.
            if (!std::regex_search(line, m, include))
                continue;
            // A project header named in angle brackets or as "./..." is an
            // edge like any other; only the root is searched for <...>, as
            // the compiler does.
            const bool quoted = m[1].matched;
            const std::string name = quoted ? m[1].str() : m[2].str();
            std::string target;
            // The root is tried first, then, for a quoted name, the including file's own folder. A
            // name found in neither is an outside header and makes no edge. The path is normalised
            // because layerOfPath compares text: "a/../b/X.h" has to become "b/X.h".
            if (fs::is_regular_file(root / name))
                target = fs::path(name).lexically_normal().generic_string();
            else if (quoted && fs::is_regular_file(p.parent_path() / name))
                target = fs::relative(fs::weakly_canonical(p.parent_path() / name), fs::weakly_canonical(root))
                             .generic_string();
            else
                continue;  // not a file of ours
            const Layer* to = map.layerOfPath(target);
            if (to && !map.allows(*from, *to, test))
                findings.push_back({rel, lineNo, from->name + " may not use " + to->name + " (" + name + ")"});
            // Shared test code lives in the test-support folders, not in
            // another folder's tests.
            if (isTestSupport(*from) && !test && isTestPath(target))
                findings.push_back({rel, lineNo, from->name + " may not use a folder's tests (" + name + ")"});
            // Two folders may share test code when one program compiles both. If lib/base has a
            // CMakeLists.txt and lib/base/io has none, the tests of both belong to lib/base and
            // may include each other's fixtures.
            if (test && isTestPath(target) && testOwner(target) != testOwner(rel) &&
                programFolder(root, testOwner(target), programs) != programFolder(root, testOwner(rel), programs))
                findings.push_back({rel, lineNo, "a test may not use another folder's tests (" + name + ")"});
        }
    }

    // Targets first (a target may be defined in one file and linked in another).
    struct Parsed {
        std::string rel;
        // Layer of the folder the CMake file lies in, or null; used for targets that the map does
        // not list.
        const Layer* folderLayer;
        std::vector<CMakeCall> calls;
    };
    std::vector<Parsed> parsed;
    std::map<std::string, TargetInfo> targets;
    for (const fs::path& p : cmakeFiles) {
        const std::string rel = fs::relative(p, root).generic_string();
        Parsed file{rel, map.layerOfPath(rel), cmakeCalls(readFile(p))};
        for (const CMakeCall& call : file.calls) {
            if (!definesTarget(call))
                continue;
            const std::string& name = call.args[0].text;
            // A target named through a variable cannot be looked up by this text, so it is not
            // recorded.
            if (name.find("${") != std::string::npos)
                continue;
            TargetInfo info;
            // A test target takes the layer of its folder without a look at the map. Other targets
            // are looked up first and fall back to the folder, which is how an unlisted executable
            // gets its rules.
            info.test = call.command == "calvix_tests";
            info.layer = info.test ? nullptr : map.layerOfTarget(name);
            if (!info.layer)
                info.layer = file.folderLayer;
            // Imported and alias targets name outside libraries, not ours.
            const bool foreign = name.find("::") != std::string::npos ||
                                 std::any_of(call.args.begin(), call.args.end(), [](const Token& t) {
                                     return t.text == "IMPORTED" || t.text == "ALIAS";
                                 });
            const bool library = !foreign && (call.command == "calvix_library" || call.command == "add_library");
            if (library && !map.layerOfTarget(name))
                findings.push_back({rel, call.args[0].line, "library target " + name + " is not in the architecture map"});
            if (info.layer)
                targets[name] = info;
        }
        parsed.push_back(std::move(file));
    }
    static const std::set<std::string> keywords = {"PUBLIC", "PRIVATE", "INTERFACE", "SOURCES", "DEPS", "PCH",
                                                   "GUI", "CONSOLE", "STATIC", "SHARED", "OBJECT"};
    // Two sources of one target with one base name share an object-file
    // stem and a unity-build slot, and readers cannot tell them apart.
    for (const Parsed& file : parsed) {
        for (const CMakeCall& call : file.calls) {
            if (!definesTarget(call))
                continue;
            // Made anew for each call and keyed by the name without folder or ending, so
            // "a/Item.cpp" and "b/Item.c" in one target clash, while two targets may each have an
            // Item.cpp.
            std::map<std::string, std::string> seen;
            for (size_t i = 1; i < call.args.size(); ++i) {
                const std::string& a = call.args[i].text;
                if (a == "DEPS" || a == "PCH")
                    break;
                const fs::path source(a);
                const std::string ext = source.extension().string();
                if (ext != ".cpp" && ext != ".c" && ext != ".cc")
                    continue;
                const std::string stem = source.stem().string();
                // For a repeated stem emplace changes nothing and returns the earlier entry, which
                // lets the message name both sources.
                auto [it, fresh] = seen.emplace(stem, a);
                if (!fresh)
                    findings.push_back({file.rel, call.args[i].line,
                                        "target " + call.args[0].text + " has two sources named " + stem + " (" +
                                            it->second + ", " + a + ")"});
            }
        }
    }
    // A program compiles its own folder's test sources (with those of
    // sub-folders that have no CMake file); what several share is a
    // test-support target it links.
    for (const Parsed& file : parsed) {
        const fs::path folder = fs::path(file.rel).parent_path();
        for (const CMakeCall& call : file.calls) {
            if (call.args.empty() || (!definesTarget(call) && call.command != "target_sources"))
                continue;
            for (size_t i = 1; i < call.args.size(); ++i) {
                std::string a = call.args[i].text;
                const std::string ext = fs::path(a).extension().string();
                if (ext != ".cpp" && ext != ".c" && ext != ".cc")
                    continue;
                fs::path source;
                if (a.rfind("${CMAKE_SOURCE_DIR}/", 0) == 0)
                    source = fs::path(a.substr(std::string("${CMAKE_SOURCE_DIR}/").size()));
                else if (a.rfind("${CMAKE_CURRENT_SOURCE_DIR}/", 0) == 0)
                    source = folder / a.substr(std::string("${CMAKE_CURRENT_SOURCE_DIR}/").size());
                else
                    source = folder / a;
                // Test folders are recognised by text, so the path must be free of "..":
                // "../io/tests/A.cpp" named in lib/base becomes "lib/io/tests/A.cpp", whose owner
                // is lib/io.
                const std::string path = source.lexically_normal().generic_string();
                // For a target in lib/base, lib/base/io/tests/A.cpp passes only while lib/base/io
                // has no CMakeLists.txt; with one, those tests belong to the program there.
                if (isTestPath(path) && programFolder(root, testOwner(path), programs) != folder.generic_string())
                    findings.push_back({file.rel, call.args[i].line,
                                        "target " + call.args[0].text + " compiles another folder's test source (" +
                                            a + ")"});
            }
        }
    }
    std::vector<std::vector<CMakeCall>> allCalls;
    for (const Parsed& file : parsed)
        allCalls.push_back(file.calls);
    // Collected from all files before the first link is checked, since a variable may be set in
    // one file and used in another.
    const Variables variables = collectVariables(allCalls);
    for (const Parsed& file : parsed) {
        for (const CMakeCall& original : file.calls) {
            if (original.args.empty() || original.command == "set" || original.command == "list")
                continue;
            // With set(LIBS a b), target_link_libraries(t PRIVATE ${LIBS}) is checked as t PRIVATE
            // a b, and a finding for b gives the line where LIBS is used.
            const CMakeCall call{original.command, expand(original.args, variables)};
            if (call.args.empty())
                continue;
            const std::string& name = call.args[0].text;
            auto known = targets.find(name);
            // A target not recorded above is judged by the layer of this file's folder and as
            // ordinary code, without the wider rules for tests.
            TargetInfo from = known != targets.end() ? known->second : TargetInfo{file.folderLayer, false};
            if (!from.layer)
                continue;
            size_t first = 1;
            if (call.command == "calvix_library" || call.command == "calvix_tests") {
                auto deps = std::find_if(call.args.begin(), call.args.end(),
                                         [](const Token& t) { return t.text == "DEPS"; });
                if (deps == call.args.end())
                    continue;
                // Links of these two commands start after DEPS; without that word there are none
                // to check. For target_link_libraries they start after the target's name.
                first = size_t(deps - call.args.begin()) + 1;
            } else if (call.command != "target_link_libraries") {
                continue;
            }
            for (size_t i = first; i < call.args.size(); ++i) {
                const Token& dep = call.args[i];
                // PUBLIC and PRIVATE may stand among the links and do not end them. They name no
                // target in the map, so the lookup below passes over them, as it does over outside
                // libraries.
                if (call.command != "target_link_libraries" && keywords.count(dep.text) && dep.text != "PUBLIC" &&
                    dep.text != "PRIVATE")
                    break;  // the next argument group
                const Layer* to = map.layerOfTarget(dep.text);
                if (to && !map.allows(*from.layer, *to, from.test))
                    findings.push_back({file.rel, dep.line,
                                        from.layer->name + " may not link " + to->name + " (" + dep.text + ")"});
            }
        }
    }
    return findings;
}

}  // namespace archcheck
