#include "ecu/definition/a2l/A2lFile.h"

#include "framework/core/FsPath.h"
#include "framework/core/SourceText.h"
#include "framework/core/String.h"
#include "framework/services/streams/WholeFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <sstream>
#include <string_view>

namespace A2L {

namespace {

constexpr int kMaxIncludeDepth = 16;
// Typed blocks keep their own tokens up to this count; beyond it the tokens
// are optional keywords no reader needs yet, and a bound keeps a huge block
// from growing the tree.
constexpr std::size_t kMaxBlockTokens = 64;

constexpr std::array<std::string_view, 10> kTyped = {
    "PROJECT", "HEADER", "MODULE", "MOD_PAR", "MOD_COMMON", "MEMORY_SEGMENT",
    "CHARACTERISTIC", "MEASUREMENT", "COMPU_METHOD", "RECORD_LAYOUT"};

// The typed keyword's static text, or empty.
std::string_view typedKeyword(std::string_view keyword) {
    const auto it = std::find(kTyped.begin(), kTyped.end(), keyword);
    return it == kTyped.end() ? std::string_view() : *it;
}

bool startsWithBytes(std::string_view bytes, std::initializer_list<unsigned char> lead) {
    if (bytes.size() < lead.size()) return false;
    std::size_t i = 0;
    for (unsigned char c : lead)
        if (static_cast<unsigned char>(bytes[i++]) != c) return false;
    return true;
}

// What each byte is to the scanner, looked up once per byte.
enum ByteClass : unsigned char { OtherByte, SpaceByte, WordByte };
constexpr std::array<unsigned char, 256> kByteClass = [] {
    std::array<unsigned char, 256> table{};
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) table[c] = SpaceByte;
    for (int c = 0; c < 256; ++c)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
            c == '[' || c == ']' || c == '+' || c == '-' || c >= 0x80)
            table[static_cast<std::size_t>(c)] = WordByte;
    return table;
}();

bool isWordChar(unsigned char c) { return kByteClass[c] == WordByte; }
bool isSpace(unsigned char c) { return kByteClass[c] == SpaceByte; }

std::string lineText(int line) { return std::to_string(line); }

}  // namespace

bool startsWithWideByteOrderMark(std::string_view bytes) {
    return startsWithBytes(bytes, {0xFF, 0xFE}) || startsWithBytes(bytes, {0xFE, 0xFF}) ||
           startsWithBytes(bytes, {0x00, 0x00, 0xFE, 0xFF});
}

std::string decodeWideText(std::string_view bytes) {
    std::istringstream stream(std::string(bytes), std::ios::binary);
    vorn::parsers::SourceDecoder decoder(stream);
    const std::vector<char>& utf8 = decoder.readAllUtf8();
    return std::string(utf8.begin(), utf8.end());
}

std::string codeText(int code) {
    switch (code) {
    case Success: return "Success";
    case CannotOpenFile: return "Cannot open file";
    case EndOfBlockMismatch: return "End of block mismatch";
    case UnclosedBlock: return "Unexpected end of file: block not closed";
    case IncludeNotFound: return "Include file not found";
    case IncludeTooDeep: return "Include files nested too deeply";
    case UnterminatedString: return "Unterminated string";
    case UnterminatedComment: return "Unterminated comment";
    case UnexpectedCharacter: return "Unexpected character";
    case ExpectedIncludeFile: return "Expected an include file name";
    case ExpectedBlockName: return "Expected a block name";
    case NullOptional: return "A2L::NullOptionalError";
    case NoModule: return "No MODULE block";
    default: return code >= 4000 ? "Success with remarks" : "Unknown error";
    }
}

void File::message(int code, const std::string& text, int file, int line, int column) {
    Message m;
    m.file = file >= 0 && file < static_cast<int>(m_files.size()) ? m_files[file] : std::string();
    m.line = line;
    m.column = column;
    m.code = code;
    m.text = text;
    m_messages.push_back(std::move(m));
}

File::File() = default;
File::~File() = default;

std::string_view File::token(const Block& block, std::size_t i) const {
    if (i >= block.tokenCount) return {};
    const TokenRef& ref = m_tokens[block.firstToken + i];
    // The file whose stretch of the joint offsets holds the token.
    const auto file = std::upper_bound(m_fileBase.begin(), m_fileBase.end(), ref.offset) - m_fileBase.begin() - 1;
    return std::string_view(m_fileBegin[static_cast<std::size_t>(file)] + (ref.offset - m_fileBase[static_cast<std::size_t>(file)]),
                            ref.length);
}

std::vector<std::string_view> File::tokens(const Block& block) const {
    std::vector<std::string_view> out;
    out.reserve(block.tokenCount);
    for (std::size_t i = 0; i < block.tokenCount; ++i) out.push_back(token(block, i));
    return out;
}

std::string_view File::keepDecoded(std::string text) {
    m_decoded.push_back(std::make_unique<std::string>(std::move(text)));
    return *m_decoded.back();
}

std::string_view File::keepText(const std::string& utf8Path) {
    auto bytes = std::make_unique<std::vector<uint8_t>>();
    if (!vorn::readWholeFile(vorn::fromNativePath(utf8Path), *bytes))
        throw std::runtime_error("the file could not be read");
    if (bytes->empty()) return std::string_view();
    const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
    if (startsWithWideByteOrderMark(text)) return keepDecoded(decodeWideText(text));
    m_read.push_back(std::move(bytes));
    return text;
}

void File::closeBlock(const Open& open) {
    Block& block = m_blocks[static_cast<std::size_t>(open.block)];
    block.firstToken = static_cast<uint32_t>(m_tokens.size());
    block.tokenCount = static_cast<uint32_t>(m_pending.size() - open.pendingStart);
    m_tokens.insert(m_tokens.end(), m_pending.begin() + static_cast<std::ptrdiff_t>(open.pendingStart),
                    m_pending.end());
    m_pending.resize(open.pendingStart);
}

void File::reset() {
    m_result = 0;
    m_messages.clear();
    m_blocks.clear();
    m_tokens.clear();
    m_pending.clear();
    m_read.clear();
    m_decoded.clear();
    m_fileBegin.clear();
    m_fileBase.clear();
    m_nextBase = 0;
    m_ifData.clear();
    m_files.clear();
    m_open.clear();
    m_ifDataDepth = 0;
    m_asap2Version.clear();
}

int File::finish(int code) {
    if (code == 0 && !m_open.empty()) {
        const Open& open = m_open.back();
        message(UnclosedBlock, "Unexpected end of file: /begin " + std::string(open.keyword) + " not closed", open.file, open.line,
                open.column);
        code = UnclosedBlock;
    }
    if (code != 0 && code < 4000) {
        // A file that fails is not read into objects.
        m_blocks.clear();
        m_tokens.clear();
        m_ifData.clear();
    } else if (!find("MODULE")) {
        message(NoModule, codeText(NoModule), 0, 1, 1);
        code = NoModule;
    }
    m_result = code;
    return code;
}

int File::parse(const std::string& utf8Path) {
    reset();
    try {
        const std::string_view text = keepText(utf8Path);
        return finish(parseSource(text.data(), text.data() + text.size(), utf8Path, 0));
    } catch (const std::exception& e) {
        reset();
        m_files.push_back(utf8Path);
        message(CannotOpenFile, codeText(CannotOpenFile) + ": " + e.what(), 0, 0, 0);
        m_result = CannotOpenFile;
        return m_result;
    }
}

int File::parseText(const std::string& text, const std::string& utf8Path) {
    reset();
    const std::string_view kept = keepDecoded(startsWithWideByteOrderMark(text) ? decodeWideText(text) : text);
    return finish(parseSource(kept.data(), kept.data() + kept.size(), utf8Path, 0));
}

int File::parseSource(const char* begin, const char* end, const std::string& path, int depth) {
    const int fileIndex = static_cast<int>(m_files.size());
    m_files.push_back(path);
    m_fileBegin.push_back(begin);
    m_fileBase.push_back(static_cast<uint32_t>(m_nextBase));
    const uint32_t base = static_cast<uint32_t>(m_nextBase);
    // Each text gets its own stretch of 32-bit offsets (one more than its
    // size, so that empty files differ too).
    m_nextBase += static_cast<uint64_t>(end - begin) + 1;
    if (m_nextBase > std::numeric_limits<uint32_t>::max()) {
        message(CannotOpenFile, codeText(CannotOpenFile) + ": the A2L text is too large", fileIndex, 0, 0);
        return CannotOpenFile;
    }
    const char* p = begin;
    // A UTF-8 byte-order mark is no part of the first token.
    if (startsWithBytes(std::string_view(begin, static_cast<std::size_t>(end - begin)), {0xEF, 0xBB, 0xBF})) p += 3;
    int line = 1;
    const char* lineStart = begin;
    auto column = [&](const char* at) { return static_cast<int>(at - lineStart) + 1; };

    // The next token; false at the end. kind: 'w' word, 's' string, 'd'
    // directive (/begin, /end, /include). A failure sets code.
    struct Token {
        char kind = 0;
        std::string_view text;
        int line = 0, column = 0;
        const char* at = nullptr;
    };
    int code = 0;
    auto next = [&](Token& token) -> bool {
        for (;;) {
            while (p < end && isSpace(static_cast<unsigned char>(*p))) {
                if (*p == '\n') {
                    ++line;
                    lineStart = p + 1;
                }
                ++p;
            }
            if (p >= end) return false;
            if (*p == '/' && p + 1 < end && p[1] == '*') {
                const int startLine = line, startColumn = column(p);
                p += 2;
                while (p + 1 < end && !(p[0] == '*' && p[1] == '/')) {
                    if (*p == '\n') {
                        ++line;
                        lineStart = p + 1;
                    }
                    ++p;
                }
                if (p + 1 >= end) {
                    message(UnterminatedComment, codeText(UnterminatedComment), fileIndex, startLine, startColumn);
                    code = UnterminatedComment;
                    return false;
                }
                p += 2;
                continue;
            }
            if (*p == '/' && p + 1 < end && p[1] == '/') {
                while (p < end && *p != '\n') ++p;
                continue;
            }
            break;
        }
        token.line = line;
        token.column = column(p);
        token.at = p;
        if (*p == '"') {
            const char* start = ++p;
            while (p < end && *p != '"') {
                if (*p == '\\' && p + 1 < end) ++p;
                if (*p == '\n') {
                    ++line;
                    lineStart = p + 1;
                }
                ++p;
            }
            if (p >= end) {
                message(UnterminatedString, codeText(UnterminatedString), fileIndex, token.line, token.column);
                code = UnterminatedString;
                return false;
            }
            token.kind = 's';
            token.text = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            return true;
        }
        if (*p == '/') {
            const char* start = ++p;
            while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) ++p;
            token.kind = 'd';
            token.text = std::string_view(start, static_cast<std::size_t>(p - start));
            if (token.text == "begin" || token.text == "end" || token.text == "include") return true;
            message(UnexpectedCharacter, codeText(UnexpectedCharacter) + " '/'", fileIndex, token.line, token.column);
            code = UnexpectedCharacter;
            return false;
        }
        if (isWordChar(static_cast<unsigned char>(*p))) {
            const char* start = p;
            while (p < end && isWordChar(static_cast<unsigned char>(*p))) ++p;
            token.kind = 'w';
            token.text = std::string_view(start, static_cast<std::size_t>(p - start));
            return true;
        }
        message(UnexpectedCharacter, codeText(UnexpectedCharacter) + " '" + std::string(1, *p) + "'", fileIndex,
                token.line, token.column);
        code = UnexpectedCharacter;
        return false;
    };

    Token token;
    bool afterAsap2 = false;
    while (next(token)) {
        if (token.kind == 'd') {
            Token name;
            if (!next(name) || (token.text != "include" && name.kind != 'w')) {
                if (code) return code;
                const int c = token.text == "include" ? ExpectedIncludeFile : ExpectedBlockName;
                message(c, codeText(c), fileIndex, token.line, token.column);
                return c;
            }
            if (token.text == "begin") {
                Open open{name.text, -1, fileIndex, token.line, token.column,
                          static_cast<uint64_t>(token.at - begin), m_pending.size()};
                if (m_ifDataDepth > 0 || name.text == "IF_DATA") {
                    ++m_ifDataDepth;
                } else if (const std::string_view keyword = typedKeyword(name.text); !keyword.empty()) {
                    Block block;
                    block.keyword = keyword;
                    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
                        if (it->block >= 0) {
                            block.parent = it->block;
                            break;
                        }
                    block.file = fileIndex;
                    block.line = token.line;
                    block.column = token.column;
                    open.block = static_cast<int>(m_blocks.size());
                    m_blocks.push_back(std::move(block));
                }
                m_open.push_back(std::move(open));
            } else if (token.text == "end") {
                if (m_open.empty() || m_open.back().keyword != name.text) {
                    const std::string opened = m_open.empty() ? std::string("nothing")
                                                              : "/begin " + std::string(m_open.back().keyword) + " (line " +
                                                                    lineText(m_open.back().line) + ")";
                    message(EndOfBlockMismatch,
                            "End of block mismatch: /end " + std::string(name.text) + " does not close " + opened,
                            fileIndex, token.line, token.column);
                    return EndOfBlockMismatch;
                }
                const Open open = std::move(m_open.back());
                m_open.pop_back();
                if (open.block >= 0) closeBlock(open);
                if (m_ifDataDepth > 0 && --m_ifDataDepth == 0 && open.file == fileIndex) {
                    IfData data;
                    data.file = fileIndex;
                    data.offset = open.offset;
                    data.length = static_cast<uint64_t>(p - begin) - open.offset;
                    for (auto it = m_open.rbegin(); it != m_open.rend(); ++it)
                        if (it->block >= 0) {
                            data.parent = it->block;
                            break;
                        }
                    // The IF_DATA's own name is the first word after its keyword.
                    const char* q = begin + open.offset + 6;
                    while (q < p && !isWordChar(static_cast<unsigned char>(*q))) ++q;
                    q += 7;  // "IF_DATA"
                    while (q < p && !isWordChar(static_cast<unsigned char>(*q))) ++q;
                    const char* s = q;
                    while (q < p && isWordChar(static_cast<unsigned char>(*q))) ++q;
                    data.name = std::string_view(s, static_cast<std::size_t>(q - s));
                    m_ifData.push_back(std::move(data));
                }
            } else {
                if (depth + 1 > kMaxIncludeDepth) {
                    message(IncludeTooDeep, codeText(IncludeTooDeep), fileIndex, token.line, token.column);
                    return IncludeTooDeep;
                }
                const std::filesystem::path base = std::filesystem::path(path).parent_path();
                const std::filesystem::path included = base / std::filesystem::path(std::string(name.text));
                std::error_code error;
                if (!std::filesystem::is_regular_file(included, error)) {
                    message(IncludeNotFound, codeText(IncludeNotFound) + ": " + std::string(name.text), fileIndex,
                            name.line, name.column);
                    return IncludeNotFound;
                }
                int result = 0;
                try {
                    const std::string_view text = keepText(included.string());
                    result = parseSource(text.data(), text.data() + text.size(), included.string(), depth + 1);
                } catch (const std::exception& e) {
                    message(IncludeNotFound, codeText(IncludeNotFound) + ": " + e.what(), fileIndex, name.line,
                            name.column);
                    return IncludeNotFound;
                }
                if (result != 0 && result < 4000) return result;
            }
            continue;
        }
        if (m_ifDataDepth > 0) continue;
        if (m_open.empty()) {
            if (afterAsap2) {
                if (!m_asap2Version.empty()) m_asap2Version += '.';
                m_asap2Version.append(token.text);
                if (m_asap2Version.find('.') != std::string::npos) afterAsap2 = false;
            }
            if (token.text == "ASAP2_VERSION") afterAsap2 = true;
            continue;
        }
        // The innermost typed block's tokens are the tail of the pending list
        // until its /end moves them to the kept tokens, so each block's
        // tokens stay together even with blocks nested among them.
        const Open& owner = m_open.back();
        if (owner.block >= 0 && m_pending.size() - owner.pendingStart < kMaxBlockTokens)
            m_pending.push_back(TokenRef{base + static_cast<uint32_t>(token.text.data() - begin),
                                         static_cast<uint32_t>(token.text.size())});
    }
    return code;
}

const Block* File::find(const std::string& keyword) const {
    for (const Block& block : m_blocks)
        if (block.keyword == keyword) return &block;
    return nullptr;
}

std::vector<std::pair<std::string, std::string>> File::identity() const {
    std::vector<std::pair<std::string, std::string>> fields;
    auto add = [&](const char* key, const std::string& value) {
        if (!value.empty()) fields.emplace_back(key, value);
    };
    // The value after a keyword among a block's own tokens.
    auto after = [this](const Block* block, std::string_view keyword) -> std::string {
        if (!block) return {};
        for (std::size_t i = 0; i + 1 < block->tokenCount; ++i)
            if (token(*block, i) == keyword) return std::string(token(*block, i + 1));
        return {};
    };
    auto first = [this](const Block* block) { return block ? std::string(token(*block, 0)) : std::string(); };
    const Block* project = find("PROJECT");
    const Block* header = find("HEADER");
    const Block* module = find("MODULE");
    const Block* modPar = find("MOD_PAR");
    add("ProjectName", first(project));
    add("ProjectNo", after(header, "PROJECT_NO"));
    add("ProjectVersion", after(header, "VERSION"));
    add("ModuleName", first(module));
    add("ECU", after(modPar, "ECU"));
    add("EPK", after(modPar, "EPK"));
    add("AddrEPK", after(modPar, "ADDR_EPK"));
    add("ModuleVersion", after(modPar, "VERSION"));
    add("Supplier", after(modPar, "SUPPLIER"));
    add("Customer", after(modPar, "CUSTOMER"));
    add("CustomerNo", after(modPar, "CUSTOMER_NO"));
    add("Asap2Version", m_asap2Version);
    return fields;
}

}  // namespace A2L
