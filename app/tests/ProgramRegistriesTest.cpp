// The class registries of a program linked as the executable is: every class
// that a source of the product registers by name is there, and every name
// that the View menu, the view creators, layouts and the views catalogue ask
// for resolves; and the executable itself holds the object of every source
// that registers a class. A registration is a static initialiser that
// nothing refers to: a static link drops it unless its library is linked
// whole, and the program then loses views without a word.

#include "app/base/core/ClassRegistries.h"
#include "app/gui/workspace/AddViewCommands.h"
#include "app/gui/workspace/ViewCreation.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The registries a layout, a work page or the catalogue creates from.
enum class Family { View, DockComponent, CatalogueEntry };

const char* familyName(Family family) {
    switch (family) {
        case Family::View: return "view";
        case Family::DockComponent: return "dock component";
        case Family::CatalogueEntry: return "catalogue entry";
    }
    return "?";
}

// Lower-cased, as the view and catalogue registries match names.
std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Name -> the source file that registers it, per family, read from the
// product's sources (tests and test support left out).
using SourceRegistrations = std::map<Family, std::map<std::string, std::string>>;

SourceRegistrations registrationsInSources() {
    // registerView(typeid(X), "Name", ...), also with the name in String(...).
    static const std::regex view(
        R"re(registerView\(\s*typeid\([^()]*\)\s*,\s*(?:(?:vorn::)?String\(\s*)?"([^"]+)")re");
    static const std::regex dock(
        R"re(registerDockClass\(\s*typeid\([^()]*\)\s*,\s*(?:(?:vorn::)?String\(\s*)?"([^"]+)")re");
    static const std::regex entry(R"re(registerEntry<[^<>]+>\(\s*"([^"]+)"\s*\))re");
    const std::vector<std::pair<Family, const std::regex*>> forms{
        {Family::View, &view}, {Family::DockComponent, &dock}, {Family::CatalogueEntry, &entry}};
    SourceRegistrations found;
    for (const char* top : {"app", "framework", "ecu", "logdata"}) {
        const fs::path root = fs::path(CALVIX_SOURCE_DIR) / top;
        if (!fs::is_directory(root)) continue;
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            const fs::path& path = item.path();
            if (!item.is_regular_file() || path.extension() != ".cpp") continue;
            const std::string textPath = path.generic_string();
            if (textPath.find("/tests/") != std::string::npos || textPath.find("testsupport/") != std::string::npos)
                continue;
            std::ifstream in(path);
            const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Most files register nothing; the expressions are slow.
            if (text.find("register") == std::string::npos) continue;
            const std::string relative = fs::relative(path, CALVIX_SOURCE_DIR).generic_string();
            for (const auto& [family, form] : forms)
                for (auto it = std::sregex_iterator(text.begin(), text.end(), *form); it != std::sregex_iterator();
                     ++it)
                    found[family].emplace((*it)[1].str(), relative);
        }
    }
    return found;
}

std::vector<vorn::String> registeredNames(Family family) {
    switch (family) {
        case Family::View: return vorn::ViewRegistry::instance().names();
        case Family::DockComponent: return vorn::DockComponentFactory::instance().names();
        case Family::CatalogueEntry: return vorn::ViewItemFactory::instance().names();
    }
    return {};
}

bool registered(Family family, const std::string& name) {
    const vorn::String key = vorn::String::FromUTF8(name.c_str());
    switch (family) {
        case Family::View: return vorn::ViewRegistry::instance().entry(key) != nullptr;
        case Family::DockComponent: return vorn::DockComponentFactory::instance().entry(key) != nullptr;
        case Family::CatalogueEntry: return vorn::ViewItemFactory::instance().entry(key) != nullptr;
    }
    return false;
}

TEST(ProgramRegistries, EveryClassTheSourcesRegisterIsRegisteredInTheProgramAndNoOther) {
    const SourceRegistrations sources = registrationsInSources();
    // The scan reads every form: each family has registrations in the
    // libraries that hold them.
    for (Family family : {Family::View, Family::DockComponent, Family::CatalogueEntry})
        ASSERT_FALSE(sources.count(family) == 0 || sources.at(family).empty())
            << "no " << familyName(family) << " registration found in the sources";
    std::set<std::string> folders;
    for (const auto& [name, file] : sources.at(Family::View)) folders.insert(fs::path(file).parent_path().string());
    EXPECT_GE(folders.size(), 4u) << "views register in several libraries";

    for (const auto& [family, names] : sources)
        for (const auto& [name, file] : names)
            EXPECT_TRUE(registered(family, name))
                << "the " << familyName(family) << " \"" << name << "\" that " << file
                << " registers is not registered in the program: its library is not linked whole";

    // The other way: the program holds nothing the scan does not see, so a
    // registration written in a form the scan misses fails here, not silently.
    for (Family family : {Family::View, Family::DockComponent, Family::CatalogueEntry}) {
        std::set<std::string> known;
        for (const auto& [name, file] : sources.at(family)) known.insert(lower(name));
        for (const vorn::String& name : registeredNames(family))
            EXPECT_TRUE(known.count(lower(name.ToStdString())))
                << "the program registers the " << familyName(family) << " \"" << name.ToStdString()
                << "\", which the scan of the sources did not find";
    }
}

TEST(ProgramRegistries, EveryNameTheMenusCreatorsAndLayoutsAskForIsRegisteredOnceItsClassExists) {
    const SourceRegistrations sources = registrationsInSources();
    const auto& views = sources.at(Family::View);
    std::set<std::string> builtViews;
    for (const auto& [name, file] : views) builtViews.insert(lower(name));

    // What the program asks the view registry for: the classes of each kind
    // the View menu and the work pages' Add entries offer, and the fixed
    // kinds of the view creators.
    std::map<std::string, std::string> asked;  // name -> who asks
    for (int k = static_cast<int>(vorn::PageViewKind::MapGraph); k <= static_cast<int>(vorn::PageViewKind::CanReceive);
         ++k)
        for (const char* name : vorn::viewClassesOfKind(static_cast<vorn::PageViewKind>(k)))
            asked.emplace(name, "the View menu's kind " + std::to_string(k));
    for (const vorn::ViewKind& kind : vorn::viewKinds())
        if (kind.className) asked.emplace(kind.className, std::string("the creator ") + kind.creator);
    // The grids of tables and maps and the work page's own group.
    for (const char* name : {"TableGridPanel", "MapGridPanel", "TableGraphView", "Graph3D", "GroupPanel"})
        asked.emplace(name, "the model views and work pages");

    int resolved = 0;
    std::vector<std::string> notBuilt;
    for (const auto& [name, who] : asked) {
        if (!builtViews.count(lower(name))) {
            // No library holds the class yet: the menus keep its entries
            // disabled. It must not resolve to something else either.
            EXPECT_FALSE(registered(Family::View, name)) << name;
            notBuilt.push_back(name);
            continue;
        }
        ++resolved;
        EXPECT_TRUE(registered(Family::View, name)) << "\"" << name << "\", asked for by " << who << ", is not registered";
    }
    // The grids, graphs and option lists of the View menu exist.
    EXPECT_GE(resolved, 10) << "the scan or the program lost the views";
    for (const char* name : {"OptionsGridPanel", "OptionSelectGridPanel", "TableGraphView", "ParameterGridPanel",
                             "NumberView", "BarView", "TachoView"})
        EXPECT_TRUE(asked.count(name) && registered(Family::View, name)) << name;

    // Layouts name the dock components and the catalogue's entries by class.
    for (const char* name : {"DockHBoxSizer", "DockVBoxSizer", "DockSplitter", "DockDocument", "DockedWindow"})
        EXPECT_TRUE(registered(Family::DockComponent, name)) << name;
    for (const auto& [name, file] : sources.at(Family::CatalogueEntry))
        EXPECT_TRUE(registered(Family::CatalogueEntry, name)) << name << " (" << file << ")";
    if (!notBuilt.empty()) {
        std::string list;
        for (const std::string& name : notBuilt) list += " " + name;
        std::cout << "Asked for and not built yet:" << list << "\n";
    }
}

#if CALVIX_SEPARATE_STATIC_OBJECTS
// The source files whose objects a linked executable holds, from the file
// entries of its symbol table; empty when it has none (stripped) or cannot
// be read.
std::set<std::string> objectSourcesOf(const std::string& executable) {
    std::set<std::string> names;
    const int fd = ::open(executable.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return names;
    struct stat info{};
    void* mapped = ::fstat(fd, &info) == 0 && info.st_size > 0
                       ? ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                       : MAP_FAILED;
    ::close(fd);
    if (mapped == MAP_FAILED) return names;
    const auto* bytes = static_cast<const unsigned char*>(mapped);
    const size_t size = static_cast<size_t>(info.st_size);
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes);
    const bool elf64 = size >= sizeof(Elf64_Ehdr) && std::memcmp(header->e_ident, ELFMAG, SELFMAG) == 0 &&
                       header->e_ident[EI_CLASS] == ELFCLASS64;
    if (elf64 && header->e_shoff + size_t(header->e_shnum) * sizeof(Elf64_Shdr) <= size) {
        const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes + header->e_shoff);
        for (unsigned i = 0; i < header->e_shnum; ++i) {
            const Elf64_Shdr& table = sections[i];
            if (table.sh_type != SHT_SYMTAB || table.sh_link >= header->e_shnum) continue;
            const Elf64_Shdr& strings = sections[table.sh_link];
            if (table.sh_offset + table.sh_size > size || strings.sh_offset + strings.sh_size > size) continue;
            const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes + table.sh_offset);
            const size_t count = table.sh_size / sizeof(Elf64_Sym);
            for (size_t k = 0; k < count; ++k) {
                if (ELF64_ST_TYPE(symbols[k].st_info) != STT_FILE || symbols[k].st_name >= strings.sh_size) continue;
                const char* name = reinterpret_cast<const char*>(bytes + strings.sh_offset + symbols[k].st_name);
                names.insert(std::string(name, strnlen(name, strings.sh_size - symbols[k].st_name)));
            }
        }
    }
    ::munmap(mapped, size);
    return names;
}
#endif

// The real executable: in a build that links the libraries statically and
// compiles each source to an object of its own, every source that registers
// a class is linked into the program users start.
TEST(ProgramRegistries, TheExecutableHoldsTheObjectOfEverySourceThatRegistersAClass) {
#if CALVIX_SEPARATE_STATIC_OBJECTS
    const std::set<std::string> linked = objectSourcesOf(CALVIX_EXECUTABLE);
    ASSERT_TRUE(linked.count("Main.cpp")) << CALVIX_EXECUTABLE << " has no symbol table to read";
    std::set<std::string> sources;
    for (const auto& [family, names] : registrationsInSources())
        for (const auto& [name, file] : names) sources.insert(file);
    ASSERT_FALSE(sources.empty());
    for (const std::string& file : sources)
        EXPECT_TRUE(linked.count(fs::path(file).filename().string()))
            << CALVIX_EXECUTABLE << " does not hold the object of " << file << ", which registers classes";
#else
    GTEST_SKIP() << "shared libraries or a unity build: the executable holds no object of its own per source";
#endif
}

}  // namespace
