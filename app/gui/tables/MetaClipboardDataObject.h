#pragma once
// The toolkit's clipboard object over the clipboard data of map and table
// views: the private format "QvMetaClipboardDataFormat" (the data's bytes)
// first, then plain and Unicode text. On this platform both text formats
// carry UTF-8, as desktop programs exchange text here; text read from the
// clipboard is taken as UTF-8 (a trailing NUL is dropped).

#include "app/base/tables/MetaClipboardData.h"

#include <wx/dataobj.h>

class MetaClipboardDataObject : public wxDataObject {
public:
    // Empty, for reading the clipboard.
    MetaClipboardDataObject();
    explicit MetaClipboardDataObject(const MetaClipboardData& data);

    static wxDataFormat privateFormat();

    const MetaClipboardData& data() const { return m_data; }
    // Why the last private-format read was refused; empty after a good one.
    const vorn::String& readError() const { return m_readError; }

    wxDataFormat GetPreferredFormat(Direction dir = Get) const override;
    size_t GetFormatCount(Direction dir = Get) const override;
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override;
    size_t GetDataSize(const wxDataFormat& format) const override;
    bool GetDataHere(const wxDataFormat& format, void* buffer) const override;
    // False for a format not offered and for private bytes that cannot be
    // read (the data then stay as they were).
    bool SetData(const wxDataFormat& format, size_t length, const void* buffer) override;

private:
    static bool isText(const wxDataFormat& format);

    MetaClipboardData m_data;
    vorn::String m_readError;
};
