#include "app/views/instruments/MediaView.h"

#include "app/core/base/AutomationBoxes.h"
#include "app/core/base/ClassRegistries.h"
#include "framework/core/Archive.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/services/system/DllHandler.h"

#include <wx/filedlg.h>
#include <wx/mediactrl.h>
#include <wx/sizer.h>

#include <filesystem>
#include <system_error>

CALVIX_REGISTER(vorn::registerView(typeid(vorn::MediaView), "MediaView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::MediaView(parent); }))

namespace vorn {

namespace {

// The toolkit's GStreamer player ends the process when GStreamer lacks its
// "playbin" element (no base plug-ins installed): the element is looked up
// first, once, and without it the view has no player.
bool mediaBackendAvailable() {
    static const bool available = [] {
        DllHandler gstreamer;
        if (!gstreamer.load(String("libgstreamer-1.0.so.0"))) return false;
        using InitCheck = int (*)(int*, char***, void**);
        using FindFactory = void* (*)(const char*);
        using Unref = void (*)(void*);
        const InitCheck initCheck = gstreamer.procAddress("gst_init_check");
        const FindFactory findFactory = gstreamer.procAddress("gst_element_factory_find");
        const Unref unref = gstreamer.procAddress("gst_object_unref");
        if (!initCheck || !findFactory || !unref || !initCheck(nullptr, nullptr, nullptr)) return false;
        void* factory = findFactory("playbin");
        if (!factory) return false;
        unref(factory);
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
    const bool regular = std::filesystem::is_regular_file(std::filesystem::path(path.ToStdString(wxConvUTF8)), error);
    if (regular && m_media && m_media->Load(wxString(path))) {
        m_source = path;
        return true;
    }
    reportFailure(tr("Failed to load media \"%1\"").arg(path));
    return false;
}

void MediaView::reportFailure(const String& text) {
    // No box while an automation call runs: its client reads the text.
    appErrorBox(text, wxOK, this);
}

void MediaView::play() {
    if (m_media) m_media->Play();
}

void MediaView::pause() {
    if (m_media) m_media->Pause();
}

void MediaView::stop() {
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
