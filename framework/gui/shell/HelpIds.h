#pragma once
// Help identifiers: every command, control and view has a help topic
// addressed by a text id. HelpIds maps each id to its record (title, tool
// tip, status text, help text, numeric context); it is filled from help XML
// resources at start-up and applied to windows and actions. A window
// answers the question for its help id through GetHelpIdEvent.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <wx/event.h>

#include <cstdint>
#include <map>
#include <string>

class wxWindow;

namespace vorn {

namespace gui::wx {
class Action;
}

struct HelpIdData {
    std::string id;  // UTF-8
    String title;
    String tip;
    String status;
    String help;  // markup
    int32_t context = -1;
};

class HelpIdNotFoundException : public Exception {
public:
    explicit HelpIdNotFoundException(const std::string& id);
};

class HelpIds {
public:
    static HelpIds& instance();

    // The record of id, inserted empty (with its id) when there is none.
    HelpIdData& ensure(const std::string& id);
    const HelpIdData* find(const std::string& id) const;
    // Throws HelpIdNotFoundException.
    const HelpIdData& get(const std::string& id) const;
    // Reads one help XML text and merges each item; throws Exception on a
    // malformed text, keeping the items merged before the fault.
    void load(const char* begin, const char* end);
    // A known id takes only the non-empty texts and a non-negative context.
    void merge(const HelpIdData& record);
    // Every record, in ascending order of id.
    const std::map<std::string, HelpIdData>& records() const { return m_records; }

    bool strict = false;

private:
    std::map<std::string, HelpIdData> m_records;
};

class GetHelpIdEvent : public wxEvent {
public:
    explicit GetHelpIdEvent(int id = 0);
    wxEvent* Clone() const override { return new GetHelpIdEvent(*this); }
    std::string helpId;
};
wxDECLARE_EVENT(EVT_GET_HELP_ID, GetHelpIdEvent);

// The record's tip and (when not empty) title on the window, which then
// answers GetHelpIdEvent with the record's id. Nothing without a window.
void AssignHelpId(const HelpIdData& record, wxWindow* window);
// The same with the record of id (HelpIds::get).
void AssignHelpId(const std::string& id, wxWindow* window);
// The record's tip, status text and id on the action.
void applyHelpId(const std::string& id, gui::wx::Action& action);
// The id the window's handlers answer; empty when none does.
std::string helpIdOf(wxWindow* window);

}  // namespace vorn
