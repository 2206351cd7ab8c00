#pragma once
// The first A2L (ASAM MCD-2 MC) reader: reads a file and its includes in one
// pass over its text in memory, checks that every /end closes the block its
// /begin opened, and keeps the blocks that identify the file and that later
// conversion needs (MODULE, MOD_PAR, MOD_COMMON, MEMORY_SEGMENT,
// CHARACTERISTIC, MEASUREMENT, COMPU_METHOD, RECORD_LAYOUT, PROJECT, HEADER)
// with their own tokens; IF_DATA blocks are kept as the extent of their
// balanced text. Messages carry file, line and column (from 1).
//
// The file keeps the text it read (each file read whole into memory, or the
// decoded text of files that start with a UTF-16 or UTF-32 byte-order mark)
// and its tokens are places in that text, so a parse costs one copy of the
// text and a few bytes per kept token, not a copy of every token. Read, not
// mapped: a file rewritten while it is parsed then ends early instead of
// faulting.
//
// Result codes: 0 success, 1 to 3999 failure, 4000 and up success with
// remarks.

#include <cstdint>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace A2L {

enum Code : int {
    Success = 0,
    CannotOpenFile = 1,
    EndOfBlockMismatch = 1000,
    UnclosedBlock = 1001,
    IncludeNotFound = 1002,
    IncludeTooDeep = 1003,
    UnterminatedString = 1004,
    UnterminatedComment = 1005,
    UnexpectedCharacter = 1006,
    ExpectedIncludeFile = 1007,
    ExpectedBlockName = 1008,
    NullOptional = 3003,
    NoModule = 4000,
};

// The text of a result code, for messages.
std::string codeText(int code);

// Whether the bytes start with a UTF-16 or UTF-32 byte-order mark (either
// byte order).
bool startsWithWideByteOrderMark(std::string_view bytes);
// The UTF-8 form of text that starts with such a mark (malformed units read
// as U+FFFD).
std::string decodeWideText(std::string_view bytes);

class Error : public std::runtime_error {
public:
    Error(int code, const std::string& message) : std::runtime_error(message), m_code(code) {}
    int code() const { return m_code; }

private:
    int m_code;
};

// A list of objects walked by a visitor held a null element.
class NullOptionalError : public Error {
public:
    NullOptionalError() : Error(NullOptional, "A2L::NullOptionalError") {}
};

struct Message {
    std::string file;  // UTF-8 path
    int line = 0;
    int column = 0;
    int code = 0;
    std::string text;
};

// A token of a typed block: where its text lies. The texts of a parse share
// one 32-bit offset space, each file taking the next stretch.
struct TokenRef {
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct Block {
    std::string_view keyword;  // one of the typed keywords (static text)
    int parent = -1;  // index into File::blocks(), -1 at the top
    int file = 0;     // index into File::files()
    int line = 0;
    int column = 0;
    // The block's own tokens (not those of blocks inside it) in
    // File::token(): strings without their quotes; the first is the name for
    // blocks that have one.
    uint32_t firstToken = 0;
    uint32_t tokenCount = 0;
};

// IF_DATA: where its balanced text lies.
struct IfData {
    std::string_view name;  // in the file's text
    int parent = -1;
    int file = 0;
    uint64_t offset = 0;  // of "/begin"
    uint64_t length = 0;  // up to and including the matching "/end IF_DATA"
};

class File {
public:
    // Reads the file at the UTF-8 path; returns the result code. Messages and
    // blocks of an earlier parse are dropped.
    int parse(const std::string& utf8Path);
    // The same over text held by the caller, as if read from path.
    int parseText(const std::string& text, const std::string& utf8Path);

    File();
    ~File();
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    int result() const { return m_result; }
    const std::vector<Message>& messages() const { return m_messages; }
    const std::deque<Block>& blocks() const { return m_blocks; }
    // The i-th own token of the block (empty past its last), a view into the
    // text this object keeps.
    std::string_view token(const Block& block, std::size_t i) const;
    std::vector<std::string_view> tokens(const Block& block) const;
    const std::vector<IfData>& ifData() const { return m_ifData; }
    const std::vector<std::string>& files() const { return m_files; }

    // The first block with the keyword, or null.
    const Block* find(const std::string& keyword) const;
    // The identity fields of the file, in this order when present:
    // "ProjectName", "ProjectNo", "ProjectVersion" (HEADER), "ModuleName",
    // "ECU", "EPK", "AddrEPK", "ModuleVersion" (MOD_PAR VERSION), "Supplier",
    // "Customer", "CustomerNo", "Asap2Version".
    std::vector<std::pair<std::string, std::string>> identity() const;

private:
    void reset();
    int finish(int code);
    int parseSource(const char* begin, const char* end, const std::string& path, int depth);
    void message(int code, const std::string& text, int file, int line, int column);
    // The text of a file: as read, or decoded to UTF-8 when it starts with a
    // UTF-16 or UTF-32 byte-order mark. Kept until the next parse.
    std::string_view keepText(const std::string& utf8Path);
    std::string_view keepDecoded(std::string text);
    struct Open;
    // Moves the closed typed block's pending tokens to the kept ones.
    void closeBlock(const Open& open);

    int m_result = 0;
    std::vector<Message> m_messages;
    // Deques: a growing vector would hold its old and new storage at once.
    std::deque<Block> m_blocks;
    std::deque<TokenRef> m_tokens;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> m_read;
    std::vector<std::unique_ptr<std::string>> m_decoded;
    std::vector<const char*> m_fileBegin;  // per file index
    std::vector<uint32_t> m_fileBase;      // its first offset
    uint64_t m_nextBase = 0;
    std::vector<IfData> m_ifData;
    std::vector<std::string> m_files;
    // Open blocks across includes: keyword, block index (-1 when untyped).
    struct Open {
        std::string_view keyword;  // in the file's text
        int block;
        int file, line, column;
        uint64_t offset;
        std::size_t pendingStart;  // its first token in m_pending
    };
    std::vector<Open> m_open;
    std::vector<TokenRef> m_pending;
    int m_ifDataDepth = 0;
    std::string m_asap2Version;
};

}  // namespace A2L
