#pragma once
// The notes of a downloaded log: an XML document of fixed groups of named
// items (dates, details, weather, logger, log, application, user) whose
// values the user edits and which is stored with the log file.

#include "framework/core/Dom.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <array>
#include <cstdint>

namespace qvcore {

class LogNotesDocument : public vorn::RCObject {
public:
    // A new document with the whole structure and no values.
    LogNotesDocument();

    // Reads notes written earlier. What is sound is kept, elements the
    // structure does not know included, and the structure is completed
    // around it; false (with the reason in *error) when the text was damaged
    // or not notes, in which case the document holds what could be read.
    bool readXml(const vorn::String& xml, vorn::String* error = nullptr);

    // Sets the "value" of the element at the slash-separated path from the
    // document root; false, and nothing changes, when there is none.
    bool setValue(const vorn::String& path, const vorn::String& text);
    // The "value" at the path; empty when there is none.
    vorn::String value(const vorn::String& path) const;

    void setDates();
    // The program's own identity goes in through setApplication(notes) of
    // LogNotesIdentity.h, with the windows.
    // The name and "%1.%2.%3 build %4" of the four version parts.
    void setApplication(const vorn::String& productName, const std::array<uint32_t, 4>& version);
    void setLoggerType(const vorn::String& type);
    void setDefaultLoggerType();
    void setLoggerSerial(const vorn::String& serial);

    // The document as XML text, indented by 2.
    void toXml(vorn::String& out) const;

    vorn::Dom& document() { return *m_dom; }
    vorn::DomElement* notes() const { return m_notes; }
    vorn::DomElement* main() const { return m_main; }
    vorn::DomElement* details() const { return m_details; }
    vorn::DomElement* user() const { return m_user; }

private:
    // Adds whatever part of the structure is missing and refreshes the
    // display names; values, quantities and units already there stay.
    void build();

    vorn::RCPtr<vorn::Dom> m_dom;
    vorn::DomElement* m_notes = nullptr;
    vorn::DomElement* m_main = nullptr;
    vorn::DomElement* m_details = nullptr;
    vorn::DomElement* m_user = nullptr;
};

// The four numbers of a version text "a.b.c.d"; missing or unreadable parts
// are 0.
std::array<uint32_t, 4> versionParts(const vorn::String& text);

}  // namespace qvcore
