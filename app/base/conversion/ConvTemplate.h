#pragma once
// The conversion template document that the template builder edits: a
// store document naming a From and a To definition (each with its
// identity and, where allowed, an enciphered copy), listing their options,
// tables and maps, and saying for every To item where its value comes
// from: a From item's raw or scaled value, a function of its real value, a
// fixed raw value or raw values per site. The applier of app/base/install
// reads the same layout.
//
// GUI thread.

#include "ecu/definition/Var.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Corvane5 {
class Item;
class Session;
}  // namespace Corvane5
namespace vorncom {
class Vyn;
}  // namespace vorncom

namespace qvcore {

class ConvTemplate {
public:
    // The groups of the sides' items, also the builder's kinds.
    static constexpr uint16_t kOptions = 179;
    static constexpr uint16_t kTables = 128;
    static constexpr uint16_t kMaps = 129;
    // Short texts hold at most this many bytes of UTF-8.
    static constexpr std::size_t kMaxTextBytes = 254;

    // How a To item gets its value.
    struct Assignment {
        enum Kind { Unassigned, RawFrom, ScaledFrom, Function, Fixed, PerSite } kind = Unassigned;
        int fromIndex = -1;
        vorn::String function;
        // A function upon an item without its text.
        bool badFunction = false;
    };

    // The definition installed (or found and installed) for an identity;
    // null when there is none.
    using DefinitionSource =
        std::function<vorn::RefCountedGuardedPtr<vorncom::Vyn>(const vorncom::EcuIdentity& identity)>;

    explicit ConvTemplate(DefinitionSource definitions = {});
    ~ConvTemplate();
    ConvTemplate(const ConvTemplate&) = delete;
    ConvTemplate& operator=(const ConvTemplate&) = delete;

    // A new template for two definitions, items of equal names (spaces and
    // letter case aside) assigned raw-from.
    void create(vorncom::Vyn* from, vorncom::Vyn* to);
    // False, with errorText and nothing of the file kept, when the store
    // cannot read the file or it lacks the two sides.
    bool open(const vorn::String& path);
    // False, path and folder unchanged, when the store cannot write.
    bool saveAs(const vorn::String& path);
    void reset();

    vorn::String description() const;
    void setDescription(const vorn::String& text);

    void assignRawFrom(uint16_t kind, int toIndex, int fromIndex);
    void assignScaledFrom(uint16_t kind, int toIndex, int fromIndex);
    void assignFunction(uint16_t kind, int toIndex, int fromIndex, const vorn::String& text);
    void assignValue(uint16_t kind, int toIndex, const vorncom::Var& value);
    // One raw value per site (tables and maps), in site order.
    void assignSiteValues(uint16_t kind, int toIndex, const std::vector<vorncom::Var>& values);
    void clearAssignment(uint16_t kind, int toIndex);

    Assignment assignment(uint16_t kind, int toIndex) const;
    // The item's fixed value; undefined without a session or item.
    vorncom::Var readValue(uint16_t kind, int toIndex) const;
    // A site's value of a per-site assignment.
    vorncom::Var siteValue(uint16_t kind, int toIndex, int site) const;
    // The values a grid of count sites starts from, in entry order: the
    // per-site entries, the last one repeated for sites beyond them (an
    // entry without a value is raw 0); without entries the fixed value in
    // every site; else none.
    std::vector<vorncom::Var> gridValues(uint16_t kind, int toIndex, int count) const;
    // The site of entry k: a table's site k, or for a map whose second axis
    // has secondAxisSites sites, (k / secondAxisSites, k mod secondAxisSites).
    static std::vector<uint32_t> entrySite(int k, int secondAxisSites);
    // The name a side lists for its index-th item of the kind.
    vorn::String itemName(int side, uint16_t kind, int index) const;
    int itemCount(int side, uint16_t kind) const;

    bool readIdentity(int side, vorncom::EcuIdentity& identity) const;
    // The embedded copy, else the definition for the side's identity.
    vorn::RefCountedGuardedPtr<vorncom::Vyn> loadDefinition(int side);

    // Whether a text is a function the builder accepts.
    static bool isValidFunction(const vorn::String& text);
    // The text cut at a character boundary to at most kMaxTextBytes of
    // UTF-8; cut says whether anything was dropped.
    static std::string shortText(const vorn::String& text, bool* cut = nullptr);

    bool hasTemplate = false;
    bool modified = false;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> fromDefinition;
    vorn::RefCountedGuardedPtr<vorncom::Vyn> toDefinition;
    vorn::String path;
    vorn::String folder;
    // Why the last open failed.
    vorn::String errorText;
    // Texts that had to be shortened, one line each.
    std::vector<vorn::String> warnings;

private:
    void setPath(const vorn::String& file);
    void writeSide(Corvane5::Item& side, vorncom::Vyn& definition);
    void autoAssign(uint16_t kind);
    Corvane5::Item toItem(uint16_t kind, int index) const;
    Corvane5::Item sideItem(int side) const;
    void writeText(Corvane5::Item& item, int vid, const vorn::String& text);

    DefinitionSource m_definitions;
    std::unique_ptr<Corvane5::Session> m_session;
};

}  // namespace qvcore
