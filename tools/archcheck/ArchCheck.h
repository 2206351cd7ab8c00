#pragma once
// The architecture guard: reads the layer table of docs/architecture.md,
// then every quoted #include of the source tree and every target named in the
// CMake files, and reports each edge the table does not allow.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace archcheck {

struct Layer {
    std::string name;
    std::vector<std::string> folders;  // path prefixes, relative to the root
    std::vector<std::string> targets;
    std::set<std::string> mayUse;  // the direct uses the map lists
    std::set<std::string> reach;   // everything reached through them
};

// A namespace that belongs to one layer: code of a layer that may not use
// that layer does not name it, neither as a qualifier nor by opening it.
struct OwnedNamespace {
    std::string name;  // "vorn::gui"
    std::string layer;
};

struct LayerMap {
    std::vector<Layer> layers;
    std::vector<OwnedNamespace> namespaces;

    // The layer of a path relative to the root (longest folder prefix wins);
    // null when no folder covers it.
    const Layer* layerOfPath(const std::string& relativePath) const;
    const Layer* layerOfTarget(const std::string& target) const;
    const Layer* find(const std::string& name) const;
    // Whether code of `from` may use `to`: a layer reaches what it lists and,
    // through those, everything they reach. Tests may also use "testsupport",
    // and a test-support layer (a name ending in "testsupport") when
    // everything it may use is within their own reach.
    bool allows(const Layer& from, const Layer& to, bool test) const;
};

struct Finding {
    std::string file;  // relative to the root
    int line = 0;
    std::string message;
};

// Reads the first table whose header starts "| Layer | Folders | Targets |
// May use |", and the table "| Namespace | Layer |" when there is one.
// Throws std::runtime_error naming the line of a malformed row, and naming
// the layers of a cycle when the uses lead back to a layer.
LayerMap parseLayerTable(const std::string& markdown);

// Checks the tree below root against the map: includes (quoted, in angle
// brackets or relative), links (also through CMake variables), members of a
// class defined in another layer than the class, the owned namespaces,
// test support that reaches into a folder's tests, and tests that include or
// compile another folder's tests. Folders named build*, .git and third_party
// are skipped.
std::vector<Finding> checkTree(const std::filesystem::path& root, const LayerMap& map);

}  // namespace archcheck
