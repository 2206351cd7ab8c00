#pragma once
// The registry of help keys: every key the program looks up in the help-id
// table is put there, without texts, before the application object exists
// and before any help text is loaded, so that looking a registered key up
// by text always succeeds (its texts are empty until a help file gives
// them). Keys are grouped by the class, dialog, view or script type that
// uses them; a group hands out stable references to its entries (the table
// never moves an entry).

#include "framework/gui/shell/HelpIds.h"

#include <string>
#include <string_view>
#include <vector>

namespace vorn {

class HelpKeyGroup {
public:
    // Registers prefix + "/" + member for each member, in order.
    HelpKeyGroup(std::string prefix, const std::vector<std::string_view>& members);

    const std::string& prefix() const { return m_prefix; }
    // The entry of a member; throws HelpIdNotFoundException for a member
    // the group does not declare.
    const HelpIdData& operator[](std::string_view member) const;
    const std::vector<const HelpIdData*>& entries() const { return m_entries; }

private:
    std::string m_prefix;
    std::vector<const HelpIdData*> m_entries;
};

// Builds every group once (the static initialiser calls it; calling it
// again changes nothing).
void registerHelpKeys();

// The group registered under that prefix ("DiagnosticsFrame",
// "actions", "scripting/type/Ecu"); null for none.
const HelpKeyGroup* helpKeyGroup(std::string_view prefix);
// Every group, in ascending order of prefix.
std::vector<const HelpKeyGroup*> helpKeyGroups();

}  // namespace vorn
