#pragma once
// A work-page view that plays one audio or video file through the
// toolkit's media control (GStreamer underneath). The file's path is kept
// with the layout and loaded again when the layout is read. Only a regular
// file is opened, never a URL or a device. GUI thread only.
#include "app/gui/workspace/AppViewPanel.h"

#include <chrono>
#include <functional>

#include <wx/timer.h>

class wxMediaCtrl;

namespace vorn {

class MediaView : public AppViewPanel {
public:
    explicit MediaView(wxWindow* parent);

    // Asks for a file and loads it; a cancelled choice changes nothing.
    void openMedia();
    // Loads the file at path into the player: the path becomes the source
    // on success; a failure says "Failed to load media "path"" and keeps
    // the source. An empty path only empties the source. The player reads
    // the file after the call: a file it cannot play (no media, or one it
    // has no decoder for) is said and the source put back when it gives up
    // or has still not read it a few seconds after the load.
    bool loadMedia(const String& path);
    // Whether the last file handed to the player is still being read.
    bool loading() const { return !m_pending.empty(); }
    void play();
    void pause();
    void stop();

    const String& source() const { return m_source; }
    // Null when the toolkit has no media back end.
    wxMediaCtrl* mediaControl() const { return m_media; }

    // The file selector openMedia asks; tests answer it. Empty: cancelled.
    static std::function<String()>& fileChooser();

    gui::wx::Icon icon() const override;
    void serialize(Archive& ar) override;
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    void setToolTip(const String& text) override;

private:
    void reportFailure(const String& text);
    // The player's state changed: a file it stopped on before it could
    // play it failed to load.
    void onPlayerState();

    wxMediaCtrl* m_media = nullptr;
    String m_source;
    // The file the player is reading and the source before it.
    String m_pending, m_previous;
    bool m_pendingStarted = false;
    // The player still held a file when this one was handed to it; its
    // length is still that file's; it has told that file's stop.
    bool m_pendingHeldBefore = false, m_pendingHeld = false, m_pendingReleased = false;
    std::chrono::steady_clock::time_point m_pendingSince;
    // The player tells no event once it knows a file's length: it is
    // looked at while a file is being read.
    wxTimer m_readCheck;
};

}  // namespace vorn
