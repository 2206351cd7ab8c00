#pragma once
// The images and texts built into the program, by type ("png", "svg",
// "string"), file name and scale percent. The build turns the files into
// byte arrays (cmake/EmbedResources.cmake) with a start-up table of rows
// (type, file name, scale, resource name); registering the table fills the
// collection, and every icon source reads it. Entries point into the
// program's own bytes; nothing is copied.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn::gui::wx {

struct ResourceEntry {
    std::string type;
    std::string name;
    // Percent for images (100, 125, 150, 200, 300, 400, 800, 1600); 0 for
    // other data.
    int scale = 0;
    const unsigned char* data = nullptr;
    uint32_t size = 0;

    // Finds the named resource among the program's embedded resources and
    // points data and size at it; false (size untouched) when there is none.
    bool load(const std::string& resourceName);
};

class ResourceCollection {
public:
    using Entries = std::vector<ResourceEntry>;

    // Inserts the entry sorted by scale; an entry of the same scale is
    // replaced.
    void add(const ResourceEntry& entry);
    // Null when the type or the name is unknown.
    const Entries* entries(const std::string& type, const std::string& name) const;
    // The first entry whose scale is at least the one asked for, else the
    // last (largest); null for no or empty entries.
    static const ResourceEntry* pick(const Entries* entries, int scale);
    // pick(entries(probe.type, probe.name), probe.scale).
    const ResourceEntry* find(const ResourceEntry& probe) const;

    bool empty() const { return m_types.empty(); }

private:
    std::map<std::string, std::map<std::string, Entries>> m_types;
};

// The program's one collection, created empty on first use and filled by
// the start-up registration of the embedded resource tables.
ResourceCollection& resourceCollection();

// ---- embedded bytes and start-up tables (generated code uses these) ----

struct EmbeddedResource {
    const char* name;
    const unsigned char* data;
    uint32_t size;
};

struct ResourceTableRow {
    const char* type;
    const char* fileName;
    int scale;
    const char* resourceName;
};

// Makes the byte arrays findable by ResourceEntry::load; a table given
// again is not added twice.
void addEmbeddedResources(const EmbeddedResource* resources, std::size_t count);
// Adds an entry for each row whose resource is found; rows whose resource
// is missing are skipped.
void registerResources(ResourceCollection& collection, const ResourceTableRow* rows, std::size_t count);

// The framework's own pictures (framework/gui/resources), generated.
void registerGuiResources(ResourceCollection& collection);

// The resource name the build gives a file: "IDR___" followed by the file
// name with "_" written "__", "-" "_m" and "." "_n"; files that come in
// several scales first get ".x" and the scale before their extension.
std::string resourceNameOf(const std::string& fileName, int scale, bool severalScales);

}  // namespace vorn::gui::wx
