// Usage: archcheck <repository root>. Prints every forbidden edge as
// file:line and exits with 1 when there is one.

#include "tools/archcheck/ArchCheck.h"

#include <fstream>
#include <iostream>
#include <sstream>

// Exit code 0 stands for a tree without findings, 1 for at least one forbidden edge, and 2 for a
// check that did not complete: a wrong argument count, an unreadable map or an exception.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: archcheck <repository root>\n";
        return 2;
    }
    const std::filesystem::path root = argv[1];
    std::ifstream in(root / "docs" / "architecture.md");
    if (!in) {
        std::cerr << (root / "docs" / "architecture.md").string() << ": cannot be read\n";
        return 2;
    }
    std::ostringstream text;
    text << in.rdbuf();
    // Parsing comes first because checkTree needs the finished map. A malformed table therefore
    // ends in the handler below with its own message and code 2, before any finding is printed.
    try {
        const archcheck::LayerMap map = archcheck::parseLayerTable(text.str());
        const auto findings = archcheck::checkTree(root, map);
        for (const auto& f : findings)
            std::cerr << f.file << ':' << f.line << ": error: " << f.message << '\n';
        if (!findings.empty()) {
            std::cerr << findings.size() << " edge(s) break the layers of docs/architecture.md\n";
            return 1;
        }
        std::cout << "Every include and link follows docs/architecture.md (" << map.layers.size() << " layers).\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << '\n';
        return 2;
    }
}
