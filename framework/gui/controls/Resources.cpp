#include "framework/gui/controls/Resources.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vorn::gui::wx {

namespace {

struct EmbeddedTables {
    std::mutex lock;
    std::vector<std::pair<const EmbeddedResource*, std::size_t>> tables;
};

EmbeddedTables& embeddedTables() {
    static EmbeddedTables tables;
    return tables;
}

}  // namespace

bool ResourceEntry::load(const std::string& resourceName) {
    EmbeddedTables& all = embeddedTables();
    std::lock_guard<std::mutex> guard(all.lock);
    for (const auto& [resources, count] : all.tables)
        for (std::size_t i = 0; i < count; ++i)
            if (resourceName == resources[i].name) {
                data = resources[i].data;
                size = resources[i].size;
                return true;
            }
    return false;
}

void ResourceCollection::add(const ResourceEntry& entry) {
    Entries& list = m_types[entry.type][entry.name];
    auto it = std::lower_bound(list.begin(), list.end(), entry.scale,
                               [](const ResourceEntry& e, int scale) { return e.scale < scale; });
    if (it != list.end() && it->scale == entry.scale)
        *it = entry;
    else
        list.insert(it, entry);
}

const ResourceCollection::Entries* ResourceCollection::entries(const std::string& type, const std::string& name) const {
    auto t = m_types.find(type);
    if (t == m_types.end()) return nullptr;
    auto n = t->second.find(name);
    return n == t->second.end() ? nullptr : &n->second;
}

const ResourceEntry* ResourceCollection::pick(const Entries* entries, int scale) {
    if (!entries || entries->empty()) return nullptr;
    for (const ResourceEntry& e : *entries)
        if (e.scale >= scale) return &e;
    return &entries->back();
}

const ResourceEntry* ResourceCollection::find(const ResourceEntry& probe) const {
    return pick(entries(probe.type, probe.name), probe.scale);
}

ResourceCollection& resourceCollection() {
    static ResourceCollection collection;
    return collection;
}

void addEmbeddedResources(const EmbeddedResource* resources, std::size_t count) {
    EmbeddedTables& all = embeddedTables();
    std::lock_guard<std::mutex> guard(all.lock);
    for (const auto& table : all.tables)
        if (table.first == resources) return;
    all.tables.emplace_back(resources, count);
}

void registerResources(ResourceCollection& collection, const ResourceTableRow* rows, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        ResourceEntry entry;
        entry.type = rows[i].type;
        entry.name = rows[i].fileName;
        entry.scale = rows[i].scale;
        if (entry.load(rows[i].resourceName)) collection.add(entry);
    }
}

std::string resourceNameOf(const std::string& fileName, int scale, bool severalScales) {
    std::string file = fileName;
    if (severalScales) {
        const std::size_t dot = file.rfind('.');
        const std::string suffix = ".x" + std::to_string(scale);
        if (dot == std::string::npos)
            file += suffix;
        else
            file.insert(dot, suffix);
    }
    std::string out = "IDR___";
    for (char c : file) {
        if (c == '_')
            out += "__";
        else if (c == '-')
            out += "_m";
        else if (c == '.')
            out += "_n";
        else
            out += c;
    }
    return out;
}

}  // namespace vorn::gui::wx
