#pragma once
// The notes of a log: who logged it, where, with which logger and program,
// when and in which weather. A small XML document with a fixed tree of
// sections and items under "notes/main"; each item keeps its value as text
// in its "value" attribute and its label in "name". Items are addressed by
// slash paths such as "notes/main/logger/serial".

#include "framework/core/Dom.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/system/DateTime.h"
#include "logdata/files/TimeValue.h"

#include <cstdint>

namespace yev {

class LogNotes : public vorn::RCObject {
public:
    // Empty: no document until create or a successful load.
    LogNotes();
    ~LogNotes() override;

    // A new document with every section and item of the template, no values.
    void create();
    // Takes the parsed text when it is XML with "notes/main", then adds what
    // the template has and the text lacks (values are kept, labels are
    // refreshed). Otherwise false, and the notes are left empty; never throws.
    bool load(const vorn::String& xml);
    // Appends the document as XML text; nothing for empty notes.
    void writeXml(vorn::String& out) const;
    bool isEmpty() const { return m_notes == nullptr; }

    // The "value" of the element at the path; empty when there is none.
    vorn::String value(const vorn::String& path) const;
    // False, and nothing written, when the document has no element there.
    bool setValue(const vorn::String& path, const vorn::String& text);
    // Finds or makes the element at the path and sets its label.
    void setLabel(const vorn::String& path, const vorn::String& text);

    void setLoggerSerial(const vorn::String& text);
    vorn::String loggerVersion() const;
    void setLoggerVersion(const vorn::String& text);
    vorn::String loggerName() const;
    void setLoggerName(const vorn::String& text);
    void setLoggerType(const vorn::String& text);
    // The model name of the logger type code; an unknown code writes an
    // empty type.
    void setLoggerTypeCode(uint16_t code);
    void setTotalSamples(uint64_t count);
    void setRunTime(TimeValue duration);
    void markModified();
    // Created and modified get the same time text.
    void markCreated();
    // The program's name, and its version as "major.minor.revision build n".
    void setApplication(const vorn::String& name, unsigned major, unsigned minor, unsigned revision,
                        unsigned build);
    // The logged and downloaded dates; the null date when the item is
    // missing, empty or in none of the known forms.
    vorn::DateTime loggedDate() const;
    vorn::DateTime createdDate() const;

private:
    void applyTemplate();
    vorn::DateTime dateAt(const char* path) const;

    vorn::RCPtr<vorn::Dom> m_document;
    vorn::DomElement* m_notes = nullptr;
    vorn::DomElement* m_main = nullptr;
    vorn::DomElement* m_user = nullptr;
    vorn::DomElement* m_details = nullptr;
};

// The model name of a logger type code of the logger set-ups; empty for an
// unknown code.
vorn::String loggerTypeName(uint16_t code);

}  // namespace yev
