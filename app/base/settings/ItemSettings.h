#pragma once
// The entry list shared by the colour and gradient tables: every value the
// user can change on the Colours page, in the order it is shown and stored,
// with its key, its property id and its texts.

#include "framework/core/String.h"

#include <vector>

namespace vorn {

template <class Owner, class Item>
class ItemSettingsBase {
public:
    struct Entry {
        Item* item = nullptr;  // a member of the owner, not owned by the entry
        String name;           // archive element and preference name
        String id;             // property name
        String label;
        String description;
        String categoryId;
        String categoryLabel;
    };

    const std::vector<Entry>& entries() const { return m_entries; }

    // Case-sensitive, as the archive's element names are; null when none.
    const Entry* findEntry(const String& name) const {
        for (const Entry& entry : m_entries)
            if (entry.name == name) return &entry;
        return nullptr;
    }
    Item* findItem(const String& name) const {
        const Entry* entry = findEntry(name);
        return entry ? entry->item : nullptr;
    }

protected:
    ItemSettingsBase() = default;
    ~ItemSettingsBase() = default;
    ItemSettingsBase(const ItemSettingsBase&) = delete;
    ItemSettingsBase& operator=(const ItemSettingsBase&) = delete;

    // The texts arrive translated as the owner wants them.
    Entry& addEntry(Item& item, const String& name, const String& id, const String& label,
                    const String& description, const String& categoryId, const String& categoryLabel) {
        m_entries.push_back(Entry{&item, name, id, label, description, categoryId, categoryLabel});
        return m_entries.back();
    }

    std::vector<Entry> m_entries;
};

}  // namespace vorn
