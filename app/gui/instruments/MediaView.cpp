#include "app/gui/instruments/MediaView.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/ClassRegistries.h"
#include "framework/core/Archive.h"
#include "framework/core/FsPath.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/controls/Stacking.h"
#include "framework/services/system/DllHandler.h"

#include <wx/filedlg.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <system_error>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::MediaView), "MediaView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::MediaView(parent); }))

namespace vorn {

namespace {

// GStreamer's calls the view makes itself, looked up in the library the
// toolkit's player uses (no GStreamer headers are needed to build).
struct GStreamerCalls {
    using ElementMake = void* (*)(const char*, const char*);
    using ObjectGet = void (*)(void*, const char*, ...);
    using ObjectSet = void (*)(void*, const char*, ...);
    using Unref = void (*)(void*);
    ElementMake elementMake = nullptr;
    ObjectGet objectGet = nullptr;
    ObjectSet objectSet = nullptr;
    Unref unref = nullptr;
};

GStreamerCalls& gstreamerCalls() {
    static GStreamerCalls calls;
    return calls;
}

// The audio output a player falls back to is "autoaudiosink", which the
// base plug-ins do not hold: without it (and on a machine with no sound
// device) every file with sound fails to play. Each player is then given a
// silent output that keeps the clock, so the file plays and its position
// moves. Called by GLib for every player's "source-setup", before the
// player builds its outputs.
int giveSilentAudioOutput(void*, unsigned int, const void* parameters, void*) {
    const GStreamerCalls& gst = gstreamerCalls();
    // The first parameter is the player: a GValue whose object pointer
    // follows its GType.
    void* player = *reinterpret_cast<void* const*>(static_cast<const char*>(parameters) + sizeof(std::size_t));
    if (!player) return 1;
    void* current = nullptr;
    gst.objectGet(player, "audio-sink", &current, static_cast<const char*>(nullptr));
    if (current) {
        gst.unref(current);
        return 1;
    }
    if (void* silent = gst.elementMake("fakesink", "silent-audio-output")) {
        gst.objectSet(silent, "sync", 1, static_cast<const char*>(nullptr));
        // The player takes the new element's floating reference.
        gst.objectSet(player, "audio-sink", silent, static_cast<const char*>(nullptr));
    }
    return 1;  // stays for later players
}

// The toolkit's GStreamer player ends the process when GStreamer lacks its
// "playbin" element (no base plug-ins installed): the element is looked up
// first, once, and without it the view has no player.
bool mediaBackendAvailable() {
    static const bool available = [] {
        // Kept loaded: the silent output's hook calls into it.
        static DllHandler gstreamer;
        if (!gstreamer.load(String("libgstreamer-1.0.so.0"))) return false;
        using InitCheck = int (*)(int*, char***, void**);
        using FindFactory = void* (*)(const char*);
        const InitCheck initCheck = gstreamer.procAddress("gst_init_check");
        const FindFactory findFactory = gstreamer.procAddress("gst_element_factory_find");
        GStreamerCalls& gst = gstreamerCalls();
        gst.unref = gstreamer.procAddress("gst_object_unref");
        if (!initCheck || !findFactory || !gst.unref || !initCheck(nullptr, nullptr, nullptr)) return false;
        void* factory = findFactory("playbin");
        if (!factory) return false;
        gst.unref(factory);
        if (void* automatic = findFactory("autoaudiosink")) {
            gst.unref(automatic);
            return true;
        }
        using SignalLookup = unsigned int (*)(const char*, std::size_t);
        using EmissionHook = int (*)(void*, unsigned int, const void*, void*);
        using AddEmissionHook = unsigned long (*)(unsigned int, std::uint32_t, EmissionHook, void*, void (*)(void*));
        gst.elementMake = gstreamer.procAddress("gst_element_factory_make");
        gst.objectGet = gstreamer.procAddress("g_object_get");
        gst.objectSet = gstreamer.procAddress("g_object_set");
        const SignalLookup signalLookup = gstreamer.procAddress("g_signal_lookup");
        const AddEmissionHook addEmissionHook = gstreamer.procAddress("g_signal_add_emission_hook");
        if (!gst.elementMake || !gst.objectGet || !gst.objectSet || !signalLookup || !addEmissionHook) return true;
        for (const char* kind : {"playbin", "playbin3"}) {
            void* player = gst.elementMake(kind, nullptr);
            if (!player) continue;
            // The instance's class starts with its GType.
            const std::size_t type = **reinterpret_cast<std::size_t**>(player);
            gst.unref(player);
            if (const unsigned int signal = signalLookup("source-setup", type))
                addEmissionHook(signal, 0, &giveSilentAudioOutput, nullptr, nullptr);
        }
        return true;
    }();
    return available;
}

}  // namespace

std::function<String()>& MediaView::fileChooser() {
    static std::function<String()> chooser = [] {
        return String(wxFileSelector(tr("Open Media"), wxString(), wxString(), wxString("mpg"),
                                     wxString("Mpeg Files (*.mpg)|*.mpg|Windows(r) Media(tm) Files (*.wmv)|*.wmv|"
                                              "AVI Files (*.avi)|*.avi|All Files (*.*)|*.*"),
                                     0, nullptr));
    };
    return chooser;
}

MediaView::MediaView(wxWindow* parent) : AppViewPanel(parent, wxString("MediaView")) {
    const int scale = gui::wx::dpiScalePercent(this);
    setBestSize(wxSize(400 * scale / 100, 400 * scale / 100));
    // Without a media back end the view stays, empty, and every load fails
    // with its message.
    auto* media = mediaBackendAvailable() ? new wxMediaCtrl() : nullptr;
    if (media && media->Create(this, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, wxString(),
                      wxDefaultValidator, wxString("mediaCtrl"))) {
        m_media = media;
        // The player reads a file after the load returned: when it cannot
        // play it, it stops without a word of its own (GStreamer writes its
        // error to the terminal only).
        m_media->Bind(wxEVT_MEDIA_STATECHANGED, [this](wxMediaEvent& event) {
            event.Skip();
            onPlayerState();
        });
        m_media->Bind(wxEVT_MEDIA_STOP, [this](wxMediaEvent& event) {
            event.Skip();
            // The first stop after a load is that of the file held before:
            // what the player was seen doing until then was that file.
            if (m_pendingHeldBefore && !m_pendingReleased) {
                m_pendingReleased = true;
                m_pendingStarted = false;
            }
            onPlayerState();
        });
        // The player tells its stop of the file it held before ahead of
        // forgetting that file's length: only a file read after that stop
        // has a length of its own.
        m_media->Bind(wxEVT_MEDIA_LOADED, [this](wxMediaEvent& event) {
            event.Skip();
            if (m_pendingReleased) m_pendingHeld = false;
            onPlayerState();
        });
        m_readCheck.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { onPlayerState(); });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_media, 1, wxEXPAND, 0);
        SetSizer(sizer);
    } else if (media) {
        delete media;
    }
}

gui::wx::Icon MediaView::icon() const { return gui::wx::findThemedPng(String("play.png")); }

void MediaView::openMedia() {
    const String path = fileChooser() ? fileChooser()() : String();
    if (!path.empty()) loadMedia(path);
}

bool MediaView::loadMedia(const String& path) {
    if (path.empty()) {
        m_source = path;
        return true;
    }
    // A layout names the file: only a regular file is handed to the player,
    // so a layout cannot make it open a stream, a device or a pipe. One load
    // decides; its result is used as it is.
    std::error_code error;
    const bool regular = std::filesystem::is_regular_file(toFsPath(path), error);
    if (regular && m_media) {
        const String before = m_pending.empty() ? m_source : m_previous;
        m_pending = path;
        m_previous = before;
        m_pendingStarted = false;
        m_pendingHeldBefore = m_pendingHeld = m_media->Length() > 0;
        m_pendingReleased = false;
        m_pendingSince = std::chrono::steady_clock::now();
        if (m_media->Load(wxString(path))) {
            m_source = path;
            m_readCheck.Start(100);
            // The player draws into a native window of its own now: the views
            // placed over this one keep their place above it.
            gui::wx::keepNativeWindowsInOrder(m_media);
            return true;
        }
        m_pending.clear();
    }
    reportFailure(tr("Failed to load media \"%1\"").arg(path));
    return false;
}

void MediaView::onPlayerState() {
    if (m_pending.empty() || !m_media) {
        m_readCheck.Stop();
        return;
    }
    // The length the player tells is that of the file it held before until
    // it has let go of that file.
    if (m_pendingHeld && m_media->Length() == 0) m_pendingHeld = false;
    if (!m_pendingHeld && m_media->Length() > 0) {
        m_pending.clear();  // read: it plays
        m_readCheck.Stop();
        return;
    }
    // The player first stops what it held before, then starts reading the
    // new file: a stop after that start ends the new file.
    const bool stopped = m_media->GetState() == wxMEDIASTATE_STOPPED;
    const bool gaveUp = stopped && m_pendingStarted;
    if (!stopped && (!m_pendingHeldBefore || m_pendingReleased)) m_pendingStarted = true;
    // A file the player gives up on at once may go back to stopped between
    // two looks, so that its start is never seen; and the player's last
    // word on a file it gave up on can be a state other than stopped. So a
    // file that still has no length a while after its load is one the
    // player cannot play either; one it was seen reading gets longer.
    const auto limit = m_pendingStarted ? std::chrono::seconds(15) : std::chrono::seconds(5);
    if (!gaveUp && std::chrono::steady_clock::now() - m_pendingSince < limit) return;
    const String path = m_pending;
    m_pending.clear();
    m_readCheck.Stop();
    m_source = m_previous;
    reportFailure(tr("Failed to load media \"%1\"").arg(path));
}

void MediaView::reportFailure(const String& text) {
    // No box while an automation call runs: its client reads the text.
    appErrorBox(text, wxOK, this);
}

void MediaView::play() {
    m_pending.clear();
    if (m_media) m_media->Play();
}

void MediaView::pause() {
    if (m_media) m_media->Pause();
}

void MediaView::stop() {
    m_pending.clear();
    if (m_media) m_media->Stop();
}

void MediaView::serialize(Archive& ar) {
    AppViewPanel::serialize(ar);
    if (ar.isLoading()) {
        ArchiveElement media(ar, L"media");
        if (!media) return;
        String path;
        archiveStringAttribute(ar, L"src", path);
        // Kept even when the file fails to load, so the layout saves it again.
        m_source = path;
        loadMedia(path);
        return;
    }
    if (m_source.empty()) return;
    ArchiveElement media(ar, L"media");
    String path = m_source;
    archiveStringAttribute(ar, L"src", path);
}

void MediaView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    GuardedPtr<gui::wx::Panel> alive(this);
    const auto entry = [&](const char* label, const char* help, const char* iconName, void (MediaView::*action)()) {
        menu.append(tr(label), tr(help), iconName ? gui::wx::findThemedPng(String(iconName)) : gui::wx::Icon(), [this, alive, action] {
            if (alive) (this->*action)();
        });
    };
    entry("Open &Media", "Prompts for a media file to load.", nullptr, &MediaView::openMedia);
    entry("Play", "Start Playback.", nullptr, &MediaView::play);
    entry("Pause", "Pause playback.", nullptr, &MediaView::pause);
    entry("Stop", "Stop playback.", nullptr, &MediaView::stop);
}

void MediaView::setToolTip(const String& text) {
    AppViewPanel::setToolTip(text);
    if (m_media) m_media->SetToolTip(wxString(text));
}

}  // namespace vorn
