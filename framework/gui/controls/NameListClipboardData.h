#pragma once
// A list of names (logged items, parameters of a grid) on the clipboard and
// in drag and drop. It is offered in three formats at once: the private
// format "VornNameListClipboardDataFormat", which carries the list exactly,
// and the two text formats. Copying views construct it from their names;
// pasting views and drop targets construct it empty, let the toolkit fill it
// through SetData and read names().
//
// On GTK the two text formats are the "STRING" and "UTF8_STRING" targets,
// and both carry UTF-8 without a terminator, as wxTextDataObject does there.

#include "framework/core/String.h"

#include <wx/dataobj.h>

#include <string>
#include <vector>

namespace vorn {
class Archive;
}

namespace vorn::gui::wx {

class NameListClipboardData : public wxDataObject {
public:
    // The name the private format is registered under.
    static const wchar_t* const kFormatName;

    NameListClipboardData();
    explicit NameListClipboardData(const std::vector<String>& names);
    // The names in the private format with a text of the copier's own (a
    // JSON form of the rows, say) in the text formats.
    NameListClipboardData(const std::vector<String>& names, const String& text);
    ~NameListClipboardData() override;

    const std::vector<String>& names() const { return m_names; }
    // The names joined with "\r\n", or the text that was pasted.
    const String& text() const { return m_text; }
    const wxDataFormat& privateFormat() const { return m_format; }
    // The bytes of the private format (empty after text was pasted).
    const std::string& payload() const { return m_payload; }

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    // Reads the names from the data. False, with no names, for a private
    // payload that ends before its counts and lengths say.
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

    // A version (0) and the list of names, in both directions.
    void serialize(Archive& archive);

private:
    void buildPayload();
    void setText(const String& text);

    wxDataFormat m_format;
    std::vector<String> m_names;
    std::string m_payload;
    String m_text;
};

}  // namespace vorn::gui::wx
