#pragma once
// The first A2L (ASAM MCD-2 MC) reader: reads a file and its includes in one
// pass over mapped memory, checks that every /end closes the block its
// /begin opened, and keeps the blocks that identify the file and that later
// conversion needs (MODULE, MOD_PAR, MOD_COMMON, MEMORY_SEGMENT,
// CHARACTERISTIC, MEASUREMENT, COMPU_METHOD, RECORD_LAYOUT, PROJECT, HEADER)
// with their own tokens; IF_DATA blocks are kept as the extent of their
// balanced text. Messages carry file, line and column (from 1).
//
// Result codes: 0 success, 1 to 3999 failure, 4000 and up success with
// remarks.

#include <cstdint>
#include <stdexcept>
#include <string>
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

struct Block {
    std::string keyword;
    // The block's own tokens (not those of blocks inside it), strings without
    // their quotes; the first is the name for blocks that have one.
    std::vector<std::string> tokens;
    int parent = -1;  // index into File::blocks(), -1 at the top
    int file = 0;     // index into File::files()
    int line = 0;
    int column = 0;
};

// IF_DATA: where its balanced text lies.
struct IfData {
    std::string name;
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

    int result() const { return m_result; }
    const std::vector<Message>& messages() const { return m_messages; }
    const std::vector<Block>& blocks() const { return m_blocks; }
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

    int m_result = 0;
    std::vector<Message> m_messages;
    std::vector<Block> m_blocks;
    std::vector<IfData> m_ifData;
    std::vector<std::string> m_files;
    // Open blocks across includes: keyword, block index (-1 when untyped).
    struct Open {
        std::string keyword;
        int block;
        int file, line, column;
        uint64_t offset;
    };
    std::vector<Open> m_open;
    int m_ifDataDepth = 0;
    std::string m_asap2Version;
};

}  // namespace A2L
