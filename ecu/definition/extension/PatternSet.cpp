#include "ecu/definition/extension/PatternSet.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/services/parsers/ParserText.h"

#include <unordered_set>

namespace vorncom {

namespace detail {

namespace {

uint32_t fold(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
uint32_t charSymbol(uint32_t c) { return fold(c) + PatternAutomaton::kFirstChar; }
bool isDigit(uint32_t c) { return c >= '0' && c <= '9'; }

}  // namespace

uint32_t PatternAutomaton::step(uint32_t state, uint32_t symbol) const {
    const auto it = m_next.find(key(state, symbol));
    return it == m_next.end() ? 0 : it->second;
}

uint32_t PatternAutomaton::moveOrCreate(uint32_t state, uint32_t symbol) {
    uint32_t& next = m_next[key(state, symbol)];
    if (next == 0) next = ++m_lastState;
    return next;
}

bool PatternAutomaton::add(const uint32_t* pattern, std::size_t length, uint32_t& id, uint32_t& bad,
                           bool& badAtEnd) {
    uint32_t state = 0;
    for (std::size_t i = 0; i < length; ++i) {
        const uint32_t c = pattern[i];
        if (c != '$') {
            state = moveOrCreate(state, charSymbol(c));
            continue;
        }
        if (i + 1 >= length) {
            bad = 0;
            badAtEnd = true;
            return false;
        }
        const uint32_t w = pattern[++i];
        uint32_t code = 0;
        switch (w) {
        case 'N': code = kDigits; break;
        case '*': code = kAnyRun; break;
        case '+': code = kNonEmptyRun; break;
        case '?': code = kOneChar; break;
        case '$': state = moveOrCreate(state, charSymbol('$')); continue;
        default:
            bad = w;
            badAtEnd = false;
            return false;
        }
        state = moveOrCreate(state, code);
        if (code != kOneChar) m_next[key(state, code)] = state;  // the wildcard repeats
    }
    id = moveOrCreate(state, kEnd);
    return true;
}

uint32_t PatternAutomaton::match(const uint32_t* name, std::size_t length) const {
    if (m_next.empty()) return 0;
    struct Frame {
        uint32_t state;
        uint32_t pos;
        uint32_t candidates[8];
        uint8_t count;
        uint8_t next;
    };
    // (state, position) pairs from which no pattern matches the rest.
    std::unordered_set<uint64_t> failed;
    auto atEnd = [&](uint32_t state) -> uint32_t {
        if (uint32_t id = step(state, kEnd)) return id;
        // A "$*" that ends the pattern also takes the empty run.
        if (uint32_t star = step(state, kAnyRun))
            if (uint32_t id = step(star, kEnd)) return id;
        return 0;
    };
    auto makeFrame = [&](uint32_t state, uint32_t pos) {
        Frame f{state, pos, {}, 0, 0};
        const uint32_t c = name[pos];
        auto push = [&](uint32_t s) {
            if (s == 0) return;
            for (uint8_t i = 0; i < f.count; ++i)
                if (f.candidates[i] == s) return;
            f.candidates[f.count++] = s;
        };
        push(step(state, charSymbol(c)));
        const uint32_t star = step(state, kAnyRun);
        push(star);
        if (star) push(step(star, charSymbol(c)));
        push(step(state, kNonEmptyRun));
        push(step(state, kOneChar));
        if (isDigit(c)) push(step(state, kDigits));
        if (star && star != state) {
            // "$*" taking nothing before another wildcard.
            push(step(star, kNonEmptyRun));
            push(step(star, kOneChar));
            if (isDigit(c)) push(step(star, kDigits));
        }
        return f;
    };
    if (length == 0) return atEnd(0);
    std::vector<Frame> stack;
    stack.push_back(makeFrame(0, 0));
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next >= top.count) {
            failed.insert((uint64_t(top.state) << 32) | top.pos);
            stack.pop_back();
            continue;
        }
        const uint32_t state = top.candidates[top.next++];
        const uint32_t pos = top.pos + 1;
        if (pos == length) {
            if (uint32_t id = atEnd(state)) return id;
            continue;
        }
        if (failed.count((uint64_t(state) << 32) | pos)) continue;
        stack.push_back(makeFrame(state, pos));
    }
    return 0;
}

void PatternAutomaton::clear() {
    m_next.clear();
    m_lastState = 0;
}

}  // namespace detail

namespace {

std::vector<uint32_t> codesOf(const vorn::String& text) {
    std::vector<uint32_t> codes;
    codes.reserve(text.size());
    for (auto it = text.begin(); it != text.end(); ++it) codes.push_back(static_cast<uint32_t>(*it));
    return codes;
}

std::vector<uint32_t> codesOf(const std::string& text) {
    std::vector<uint32_t> codes;
    codes.reserve(text.size());
    for (char c : text) codes.push_back(static_cast<unsigned char>(c));
    return codes;
}

[[noreturn]] void throwBadDollar(const vorn::String& shown) {
    throw vorn::Exception(vorn::String(L"Unexpected character after '$' (%0)").arg(shown));
}

}  // namespace

template <>
uint32_t BasicPatternSet<vorn::String>::add(const vorn::String& pattern) {
    const std::vector<uint32_t> codes = codesOf(pattern);
    uint32_t id = 0, bad = 0;
    bool atEnd = false;
    if (!m_automaton.add(codes.data(), codes.size(), id, bad, atEnd))
        throwBadDollar(vorn::String(std::to_wstring(bad)));
    return id;
}

template <>
uint32_t BasicPatternSet<std::string>::add(const std::string& pattern) {
    const std::vector<uint32_t> codes = codesOf(pattern);
    uint32_t id = 0, bad = 0;
    bool atEnd = false;
    if (!m_automaton.add(codes.data(), codes.size(), id, bad, atEnd))
        throwBadDollar(atEnd ? vorn::String() : vorn::parsers::utf8ToString(std::string(1, static_cast<char>(bad))));
    return id;
}

template <>
uint32_t BasicPatternSet<vorn::String>::match(const vorn::String& name) const {
    const std::vector<uint32_t> codes = codesOf(name);
    return m_automaton.match(codes.data(), codes.size());
}

template <>
uint32_t BasicPatternSet<std::string>::match(const std::string& name) const {
    const std::vector<uint32_t> codes = codesOf(name);
    return m_automaton.match(codes.data(), codes.size());
}

std::string patternToRegex(std::string_view pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '$' && i + 1 < pattern.size()) {
            switch (pattern[i + 1]) {
            case '$': out += "\\$"; ++i; continue;
            case '*': out += "(.*)"; ++i; continue;
            case '+': out += "(.+)"; ++i; continue;
            case 'N': out += "(\\d+)"; ++i; continue;
            case '?': out += "(.)"; ++i; continue;
            default: break;
            }
        }
        if (std::string_view("^$\\.*+?()[]{}|").find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

NamePattern::NamePattern(std::string_view pattern) : m_regex(patternToRegex(pattern)) {
    auto literal = [&](char c) {
        if (m_elements.empty() || m_elements.back().kind != Literal) m_elements.push_back({Literal, {}});
        m_elements.back().text += c;
    };
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        if (c == '$' && i + 1 < pattern.size()) {
            Kind kind = Literal;
            switch (pattern[i + 1]) {
            case '$': literal('$'); ++i; continue;
            case '*': kind = AnyRun; break;
            case '+': kind = NonEmptyRun; break;
            case 'N': kind = Digits; break;
            case '?': kind = OneChar; break;
            default: break;
            }
            if (kind != Literal) {
                m_elements.push_back({kind, {}});
                ++m_groups;
                ++i;
                continue;
            }
        }
        literal(c);
    }
}

namespace {

// ECMAScript "." matches every code unit but the line terminators; the
// narrow names hold UTF-8, so U+2028 and U+2029 are not single units here.
bool isDotChar(char c) { return c != '\n' && c != '\r'; }
bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool NamePattern::match(std::string_view name, std::vector<std::string>* captures) const {
    const std::size_t n = name.size();
    // The longest run each group kind may take from every position.
    std::vector<uint32_t> dotRun(n + 1, 0), digitRun(n + 1, 0);
    for (std::size_t i = n; i-- > 0;) {
        dotRun[i] = isDotChar(name[i]) ? dotRun[i + 1] + 1 : 0;
        digitRun[i] = isDigitChar(name[i]) ? digitRun[i + 1] + 1 : 0;
    }
    struct Frame {
        std::size_t element;
        std::size_t pos;
        std::size_t length;  // the run a group takes now; tried from the longest down
        std::size_t minimum;
    };
    // Failed (element, position) pairs, one bit each.
    std::vector<bool> failedBits((m_elements.size() + 1) * (n + 1), false);
    struct FailedSet {
        std::vector<bool>& bits;
        std::size_t width;
        bool count(std::size_t key) const { return bits[key]; }
        void insert(std::size_t key) { bits[key] = true; }
    } failed{failedBits, n + 1};
    auto failedKey = [n](std::size_t element, std::size_t pos) { return element * (n + 1) + pos; };
    std::vector<Frame> stack;
    // Pushes the frame for an element at a position; literals are consumed
    // directly. Returns false when the element cannot start here.
    auto enter = [&](std::size_t element, std::size_t pos) -> bool {
        for (;;) {
            if (element == m_elements.size()) return pos == n;
            if (failed.count(failedKey(element, pos))) return false;
            const Element& e = m_elements[element];
            if (e.kind == Literal) {
                if (name.substr(pos, e.text.size()) != e.text) {
                    failed.insert(failedKey(element, pos));
                    return false;
                }
                stack.push_back({element, pos, e.text.size(), e.text.size()});
                pos += e.text.size();
                ++element;
                continue;
            }
            std::size_t longest = 0, minimum = 1;
            switch (e.kind) {
            case Digits: longest = digitRun[pos]; break;
            case AnyRun: longest = dotRun[pos]; minimum = 0; break;
            case NonEmptyRun: longest = dotRun[pos]; break;
            case OneChar: longest = dotRun[pos] > 0 ? 1 : 0; break;
            default: break;
            }
            if (longest < minimum) {
                failed.insert(failedKey(element, pos));
                return false;
            }
            stack.push_back({element, pos, longest, minimum});
            pos += longest;
            ++element;
        }
    };
    if (!enter(0, 0)) {
        // Backtrack: shorten the innermost group that can still give way.
        for (;;) {
            while (!stack.empty()) {
                Frame& top = stack.back();
                if (m_elements[top.element].kind == Literal || top.length == top.minimum) {
                    failed.insert(failedKey(top.element, top.pos));
                    stack.pop_back();
                    continue;
                }
                break;
            }
            if (stack.empty()) return false;
            Frame& top = stack.back();
            --top.length;
            const std::size_t next = top.element + 1, at = top.pos + top.length;
            // A literal that cannot follow here is passed over without a frame.
            if (next < m_elements.size() && m_elements[next].kind == Literal &&
                (at >= n || name[at] != m_elements[next].text[0]))
                continue;
            if (failed.count(failedKey(next, at))) continue;
            if (enter(next, at)) break;
        }
    }
    if (captures) {
        captures->assign(1, std::string(name));
        for (const Frame& f : stack)
            if (m_elements[f.element].kind != Literal) captures->emplace_back(name.substr(f.pos, f.length));
    }
    return true;
}

NamePattern compileNamePattern(std::string_view pattern) { return NamePattern(pattern); }

std::string formatMatch(const std::vector<std::string>& captures, std::string_view text) {
    std::string out;
    const std::size_t groups = captures.empty() ? 0 : captures.size() - 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '$' || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const char d = text[i + 1];
        if (d == '$') {
            out += '$';
            ++i;
        } else if (d == '&') {
            if (!captures.empty()) out += captures[0];
            ++i;
        } else if (d == '`' || d == '\'') {
            ++i;  // the prefix and suffix of a whole-name match are empty
        } else if (isDigitChar(d)) {
            std::size_t number = static_cast<std::size_t>(d - '0');
            std::size_t used = 2;
            if (i + 2 < text.size() && isDigitChar(text[i + 2])) {
                number = number * 10 + static_cast<std::size_t>(text[i + 2] - '0');
                used = 3;
            }
            if (number == 0)
                out.append(text.substr(i, used));
            else if (number <= groups)
                out += captures[number];
            i += used - 1;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace vorncom
