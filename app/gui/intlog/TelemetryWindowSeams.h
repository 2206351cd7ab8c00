#pragma once
// Two windows the CAN telemetry set-up shows that are made elsewhere: the
// byte-layout grid of one telemetry message, which the telemetry model
// provides, and a frame that shows an HTML document. Each is reached
// through a maker that can be replaced; GUI thread only.

#include "framework/core/String.h"

#include <functional>
#include <memory>

class CANTeleMsg;
class wxWindow;

namespace vorncom {
class Ecu;
}

// The byte layout of one message. Without an installed maker it is the
// slot grid over the telemetry model (CanStreamGrid).
class StreamGridCAN {
public:
    virtual ~StreamGridCAN() = default;
    // The grid's window, a child of the parent it was made for.
    virtual wxWindow* window() = 0;
    // The message may be null (nothing shown).
    virtual void setMessage(vorncom::Ecu* ecu, CANTeleMsg* message) = 0;
};

using StreamGridMaker = std::function<std::unique_ptr<StreamGridCAN>(wxWindow* parent)>;
// Installs the maker (empty: the slot grid); returns the previous one.
StreamGridMaker setStreamGridMaker(StreamGridMaker maker);
std::unique_ptr<StreamGridCAN> makeStreamGrid(wxWindow* parent);

// A frame that shows an HTML document; the frame owns itself and goes
// away when the user closes it.
class HtmlWindow {
public:
    virtual ~HtmlWindow() = default;
    virtual void show() = 0;
    virtual void setHtml(const vorn::String& html) = 0;
    virtual wxWindow* window() = 0;
};

using HtmlWindowMaker = std::function<HtmlWindow*(wxWindow* parent, const vorn::String& title)>;
// Installs the maker (empty: a report frame over the framework's HTML
// view); returns the previous one.
HtmlWindowMaker setHtmlWindowMaker(HtmlWindowMaker maker);
// Owned by its frame.
HtmlWindow* makeHtmlWindow(wxWindow* parent, const vorn::String& title);
