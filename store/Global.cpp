#include "store/Global.h"

#include "store/framework/StoreText.h"

#include "framework/platform/Folders.h"
#include "framework/platform/VersionResource.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {
namespace {

std::recursive_mutex& globalLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::u16string& storedTempDir() {
    static std::u16string folder;
    return folder;
}

uint16_t word(const std::vector<uint8_t>& d, std::size_t at) {
    return static_cast<uint16_t>(d[at] | (d[at + 1] << 8));
}

std::size_t align4(std::size_t at) { return (at + 3) & ~std::size_t(3); }

// The child of the version block node [start, end) named key (ASCII,
// exact), as its value's [offset, size) and the node's own bounds; false
// when there is none or a length runs past its parent.
struct Node {
    std::size_t start = 0, end = 0, value = 0, valueSize = 0, children = 0;
};

bool readNode(const std::vector<uint8_t>& d, std::size_t start, std::size_t limit, Node& out, std::string& key) {
    if (start + 6 > limit) return false;
    const std::size_t length = word(d, start);
    if (length < 6 || length > limit - start) return false;
    out.start = start;
    out.end = start + length;
    const bool text = word(d, start + 4) == 1;
    const std::size_t valueLength = word(d, start + 2) * (text ? 2u : 1u);
    key.clear();
    std::size_t at = start + 6;
    for (;;) {
        if (at + 2 > out.end) return false;
        const uint16_t c = word(d, at);
        at += 2;
        if (c == 0) break;
        key.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    out.value = align4(at);
    if (out.value > out.end) return false;
    out.valueSize = valueLength > out.end - out.value ? out.end - out.value : valueLength;
    out.children = align4(out.value + out.valueSize);
    return true;
}

bool findChild(const std::vector<uint8_t>& d, const Node& parent, const char* name, Node& out) {
    std::string key;
    for (std::size_t at = parent.children; at + 6 <= parent.end;) {
        Node child;
        if (!readNode(d, at, parent.end, child, key)) return false;
        if (key == name) {
            out = child;
            return true;
        }
        at = align4(child.end);
    }
    return false;
}

// "\StringFileInfo\080904E4\ProductVersion" of the library's own file;
// empty when the file has no such string.
std::string productVersionOfOwnFile() {
    Dl_info self{};
    if (!dladdr(reinterpret_cast<void*>(&productVersionOfOwnFile), &self) || !self.dli_fname) return {};
    std::vector<uint8_t> block;
    if (!vorn::platform::readVersionResource(self.dli_fname, block)) return {};
    Node node;
    std::string key;
    if (!readNode(block, 0, block.size(), node, key)) return {};
    for (const char* name : {"StringFileInfo", "080904E4", "ProductVersion"})
        if (!findChild(block, node, name, node)) return {};
    std::string text;
    for (std::size_t at = node.value; at + 1 < node.value + node.valueSize; at += 2) {
        const uint16_t c = word(block, at);
        if (c == 0) break;
        text.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    }
    return text;
}

} // namespace

void setGlobalTempDir(std::u16string folder) {
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    storedTempDir() = std::move(folder);
}

std::u16string globalTempDir() {
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    if (!storedTempDir().empty())
        return storedTempDir();
    return vorn::utf8ToUtf16(vorn::platform::tempFolder());
}

const char* versionText() {
    static char buffer[128];
    std::lock_guard<std::recursive_mutex> hold(globalLock());
    if (!buffer[0])
        std::strncpy(buffer, productVersionOfOwnFile().c_str(), sizeof buffer - 1);
    return buffer;
}

} // namespace corvane
