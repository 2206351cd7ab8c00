#include "ecu/definition/a2l/A2lFile.h"

#include "framework/services/streams/MemoryMappedFile.h"

#include <algorithm>
#include <array>
#include <filesystem>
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

bool isTyped(std::string_view keyword) {
    return std::find(kTyped.begin(), kTyped.end(), keyword) != kTyped.end();
}

bool isWordChar(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '[' || c == ']' || c == '+' || c == '-' || c >= 0x80;
}

std::string lineText(int line) { return std::to_string(line); }

}  // namespace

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

void File::reset() {
    m_result = 0;
    m_messages.clear();
    m_blocks.clear();
    m_ifData.clear();
    m_files.clear();
    m_open.clear();
    m_ifDataDepth = 0;
    m_asap2Version.clear();
}

int File::finish(int code) {
    if (code == 0 && !m_open.empty()) {
        const Open& open = m_open.back();
        message(UnclosedBlock, "Unexpected end of file: /begin " + open.keyword + " not closed", open.file, open.line,
                open.column);
        code = UnclosedBlock;
    }
    if (code != 0 && code < 4000) {
        // A file that fails is not read into objects.
        m_blocks.clear();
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
        vorn::MemoryMappedFile file(std::filesystem::path(utf8Path).wstring(),
                                    vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
        const char* data = file.size() ? static_cast<const char*>(file.mapWhole(false)) : "";
        if (!data) throw std::runtime_error("the file could not be mapped");
        return finish(parseSource(data, data + file.size(), utf8Path, 0));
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
    return finish(parseSource(text.data(), text.data() + text.size(), utf8Path, 0));
}

int File::parseSource(const char* begin, const char* end, const std::string& path, int depth) {
    const int fileIndex = static_cast<int>(m_files.size());
    m_files.push_back(path);
    const char* p = begin;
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
            while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n' || *p == '\f' || *p == '\v')) {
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
                Open open{std::string(name.text), -1, fileIndex, token.line, token.column,
                          static_cast<uint64_t>(token.at - begin)};
                if (m_ifDataDepth > 0 || name.text == "IF_DATA") {
                    ++m_ifDataDepth;
                } else if (isTyped(name.text)) {
                    Block block;
                    block.keyword = open.keyword;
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
                                                              : "/begin " + m_open.back().keyword + " (line " +
                                                                    lineText(m_open.back().line) + ")";
                    message(EndOfBlockMismatch,
                            "End of block mismatch: /end " + std::string(name.text) + " does not close " + opened,
                            fileIndex, token.line, token.column);
                    return EndOfBlockMismatch;
                }
                const Open open = std::move(m_open.back());
                m_open.pop_back();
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
                    data.name.assign(s, q);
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
                    vorn::MemoryMappedFile file(included.wstring(),
                                                vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
                    const char* data = file.size() ? static_cast<const char*>(file.mapWhole(false)) : "";
                    if (!data) throw std::runtime_error("map failed");
                    result = parseSource(data, data + file.size(), included.string(), depth + 1);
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
                m_asap2Version += m_asap2Version.empty() ? std::string(token.text) : "." + std::string(token.text);
                if (m_asap2Version.find('.') != std::string::npos) afterAsap2 = false;
            }
            if (token.text == "ASAP2_VERSION") afterAsap2 = true;
            continue;
        }
        const int owner = m_open.back().block;
        if (owner >= 0 && m_blocks[owner].tokens.size() < kMaxBlockTokens)
            m_blocks[owner].tokens.emplace_back(token.text);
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
    auto after = [](const Block* block, std::string_view keyword) -> std::string {
        if (!block) return {};
        for (std::size_t i = 0; i + 1 < block->tokens.size(); ++i)
            if (block->tokens[i] == keyword) return block->tokens[i + 1];
        return {};
    };
    const Block* project = find("PROJECT");
    const Block* header = find("HEADER");
    const Block* module = find("MODULE");
    const Block* modPar = find("MOD_PAR");
    add("ProjectName", project && !project->tokens.empty() ? project->tokens[0] : std::string());
    add("ProjectNo", after(header, "PROJECT_NO"));
    add("ProjectVersion", after(header, "VERSION"));
    add("ModuleName", module && !module->tokens.empty() ? module->tokens[0] : std::string());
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
