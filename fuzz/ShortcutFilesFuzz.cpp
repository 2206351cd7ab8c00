// The shortcut file ("actions.xml") and action scheme files (".vas") from
// untrusted bytes, read against a command table without windows: every
// command a category lists, set up with its label and, for some, the
// program's default shortcut, and nothing else. Whatever the shortcut
// reader takes must hold only shortcuts the writer can write, be written and
// read back to the same rows, and reach the commands when applied; the
// scheme importer must name a file inside the scheme folder or refuse.
// The model's read of a file must end as the loading archive's walk over the
// file's document ends: the same refusal with the same text, or the same
// rows and scheme name.
// With CALVIX_SHORTCUT_SEEDS naming a folder, files of the model's own
// writer are written there first, as a seed corpus.

#include "app/gui/wizards/model/ActionGroupModel.h"
#include "app/gui/wizards/model/ActionSchemes.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/Paths.h"
#include "framework/gui/controls/Action.h"
#include "fuzz/ScratchFolder.h"

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <stdlib.h>

#include <wx/log.h>

namespace {

using vorn::String;
namespace gw = vorn::gui::wx;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

String scratchPath(const char* name) {
    return vorn::fromNativePath(vorn::fuzz::ScratchFolder::instance().file(vorn::fuzz::beyondAscii(name)));
}

// The program's default shortcuts of a few commands, as its command table
// gives them; the other commands have none.
const std::map<std::string, const char*> kDefaultShortcuts = {
    {"file_open_", "Ctrl-O"},          {"file_save_", "Ctrl-S"},      {"file_save_as_", "Ctrl-Shift-S"},
    {"edit_undo_", "Ctrl-Z"},          {"edit_redo_", "Ctrl-Y"},      {"edit_history_", "Ctrl-H"},
    {"edit_select_row_", "R"},         {"edit_select_column_", "C"},  {"view_view_selector_", "Alt-F7"},
    {"view_properties_", "Alt-Enter"}, {"view_descriptions_", "Ctrl-D"}, {"object_zoom_in_fine_", "Z"},
    {"layout_lock_", "Ctrl-Shift-L"},  {"ecu_connect_", "F5"},        {"logging_pc_logging_start_", "Shift-F9"},
};

// The smallest command table the readers need: real commands, set up
// without a window, found by the names the files store them under.
class WindowlessCommands : public vorn::ShortcutCommands {
public:
    WindowlessCommands() {
        for (const String& name : vorn::categorisedCommandNames()) {
            const std::string key(name.utf8_str().data());
            const auto shortcut = kDefaultShortcuts.find(key);
            String label = name;
            if (shortcut != kDefaultShortcuts.end()) label += String(L"\t") + String(shortcut->second);
            auto action = std::make_unique<gw::Action>();
            action->set(nullptr, label, String(), gw::Icon());
            m_names[action.get()] = name;
            m_byName[name] = action.get();
            m_actions.push_back(std::move(action));
        }
    }
    gw::Action* commandNamed(const String& name) const override {
        const auto found = m_byName.find(name);
        return found == m_byName.end() ? nullptr : found->second;
    }
    String nameOf(const gw::Action& action) const override {
        const auto found = m_names.find(&action);
        return found == m_names.end() ? String() : found->second;
    }
    String& appliedSchemeName() override { return m_applied; }
    bool isSetUp(const gw::Action& action) const override { return m_names.count(&action) != 0; }

    // Every command's keys, in the table's order.
    std::vector<std::pair<int, int>> keys() const {
        std::vector<std::pair<int, int>> out;
        for (const auto& action : m_actions)
            out.emplace_back(action->accelerator().GetFlags(), action->accelerator().GetKeyCode());
        return out;
    }

    // Every command back at its default shortcut.
    void restoreDefaults() {
        for (const auto& action : m_actions) {
            const wxAcceleratorEntry& standard = action->defaultAccelerator();
            action->setAccelerator(standard.GetFlags(), standard.GetKeyCode());
        }
        m_applied.clear();
    }

private:
    std::vector<std::unique_ptr<gw::Action>> m_actions;
    std::map<const gw::Action*, String> m_names;
    std::map<String, gw::Action*> m_byName;
    String m_applied;
};

WindowlessCommands& commands() {
    static WindowlessCommands table;
    return table;
}

struct Keys {
    int flags;
    int keyCode;
    bool operator==(const Keys&) const = default;
};

std::vector<Keys> rowsOf(vorn::ActionGroupModel& model) {
    std::vector<Keys> out;
    for (int g = 0; g < model.count(); ++g)
        for (const vorn::ActionInfo& row : model.group(g)->rows.items) out.push_back(Keys{row.flags, row.keyCode});
    return out;
}

bool read(vorn::ActionGroupModel& model, const String& path) {
    try {
        return model.loadFrom(path);
    } catch (const std::exception&) {
        return false;  // not well-formed: the archive's exception, by design
    }
}

// How a read ended: the exception's text (empty without one), the scheme
// name and every row's keys.
struct ReadEnd {
    std::string failure;
    std::string scheme;
    std::vector<Keys> rows;
    bool operator==(const ReadEnd&) const = default;
};

template <class Read>
ReadEnd endOf(vorn::ActionGroupModel& model, Read&& readFile) {
    ReadEnd end;
    try {
        readFile();
    } catch (const vorn::Exception& e) {
        end.failure = e.message().utf8_string();
    } catch (const std::exception& e) {
        end.failure = e.what();
    }
    end.scheme = model.schemeName.utf8_string();
    end.rows = rowsOf(model);
    return end;
}

// The model reads a file straight from its scan; it must end as the
// loading archive's walk over the file's document ends.
void checkReadsAsTheArchive(vorn::ShortcutCommands& table, const String& path) {
    vorn::ActionGroupModel own(table);
    const ReadEnd ownEnd = endOf(own, [&] { own.loadFrom(path); });
    vorn::ActionGroupModel walked(table);
    const ReadEnd walkedEnd = endOf(walked, [&] {
        vorn::ArchiveXml archive(path, vorn::Archive::Load);
        walked.serialize(archive);
    });
    check(ownEnd == walkedEnd);
}

// The file straight to the commands must leave them, and the applied
// scheme name, as the model's read and apply leave them, refusals alike.
void checkAppliesAsTheModel(WindowlessCommands& table, const String& path) {
    const auto failureOf = [](const auto& readFile) {
        try {
            readFile();
        } catch (const vorn::Exception& e) {
            return e.message().utf8_string();
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
        return std::string();
    };
    table.restoreDefaults();
    const std::string modelFailure = failureOf([&] {
        vorn::ActionGroupModel model(table);
        if (model.loadFrom(path)) model.apply();
    });
    const auto modelKeys = table.keys();
    const String modelScheme = table.appliedSchemeName();
    table.restoreDefaults();
    const std::string directFailure = failureOf([&] { vorn::ActionGroupModel::applyFile(table, path); });
    check(directFailure == modelFailure);
    check(table.keys() == modelKeys);
    check(table.appliedSchemeName() == modelScheme);
    table.restoreDefaults();
}

void writeSeeds(const std::string& folder) {
    const auto at = [&](const char* name) { return vorn::fromNativePath(folder + "/" + name); };
    vorn::ActionGroupModel defaults(commands());
    defaults.saveTo(at("defaults.xml"), String());
    vorn::ActionGroupModel changed(commands());
    const struct {
        const char* name;
        const char* keys;
    } edits[] = {{"file_save_", "Ctrl+Shift+W"}, {"edit_undo_", ""}, {"ecu_connect_", "F6"},
                 {"layout_add_map_grid_", "Alt+Shift+G"}, {"object_zoom_in_fine_", "KP_ADD"}};
    for (const auto& edit : edits) {
        std::vector<vorn::ActionInfo*> rows;
        changed.findByName(String(edit.name), rows);
        int flags = 0;
        int keyCode = 0;
        if (*edit.keys) vorn::parseAccelerator(String(edit.keys), flags, keyCode);
        for (vorn::ActionInfo* row : rows) row->setShortcut(flags, keyCode);
    }
    changed.saveTo(at("actions.xml"), String());
    changed.saveTo(at("Laptop.vas"), String(L"Laptop"));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The toolkit's parser logs every key it does not know: a line per
    // input would slow the run down to the terminal's pace.
    wxLog::EnableLogging(false);
    // The program reads the files in the user's character classes (the
    // toolkit takes them from the environment), which decide the letters a
    // shortcut may be: a UTF-8 set, as users have.
    std::setlocale(LC_CTYPE, "C.UTF-8");
    // The scheme folder lies in the common application data folder: the
    // process's own here.
    const std::string data = vorn::fuzz::ScratchFolder::instance().file("data");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    if (const char* folder = std::getenv("CALVIX_SHORTCUT_SEEDS")) writeSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(vorn::fuzz::beyondAscii("input.xml"), data, size)) return 0;
    WindowlessCommands& table = commands();
    const String input = scratchPath("input.xml");
    checkReadsAsTheArchive(table, input);
    checkAppliesAsTheModel(table, input);
    {
        vorn::ActionGroupModel model(table);
        if (read(model, input)) {
            // Only shortcuts the writer can write are taken.
            for (int g = 0; g < model.count(); ++g)
                for (const vorn::ActionInfo& row : model.group(g)->rows.items)
                    check(!row.hasShortcut() || !vorn::acceleratorText(row.flags, row.keyCode).empty());
            model.saveTo(scratchPath("again.xml"), String());
            vorn::ActionGroupModel again(table);
            check(read(again, scratchPath("again.xml")));
            check(rowsOf(again) == rowsOf(model));
            check(again.schemeName == model.schemeName);
            model.apply();
            for (int g = 0; g < model.count(); ++g)
                for (const vorn::ActionInfo& row : model.group(g)->rows.items) {
                    const wxAcceleratorEntry& held = row.action->accelerator();
                    check(held.GetFlags() == row.flags && held.GetKeyCode() == row.keyCode);
                }
            check(table.appliedSchemeName() == model.schemeName);
            table.restoreDefaults();
        }
    }
    try {
        const String destination = vorn::schemeImportDestination(table, input);
        if (!destination.empty()) {
            const String folder = vorn::ActionGroupModel::schemesFolder();
            check(destination.StartsWith(folder + String(L"/")));
            const String file = destination.Mid(folder.length() + 1);
            check(file.EndsWith(L".vas") && file.length() > 4);
            check(file.Find(L'/') == wxNOT_FOUND);
            check(file != String(L"..vas") && file != String(L"...vas"));
        }
    } catch (const std::exception&) {
        // Not well-formed, or a name that cannot name a scheme file: refused.
    }
    return 0;
}
