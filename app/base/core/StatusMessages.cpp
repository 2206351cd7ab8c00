#include "app/base/core/StatusMessages.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/core/TemporaryFiles.h"
#include "ecu/session/base/EcuError.h"
#include "framework/core/Exception.h"
#include "framework/core/FileStream.h"
#include "framework/core/ListModel.h"
#include "framework/core/Logger.h"
#include "framework/core/SmartColour.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/services/capture/CaptureFile.h"
#include "framework/services/capture/CaptureLogger.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdint>
#include <new>
#include <string>
#include <vector>

using vorn::String;

namespace {

constexpr int kLevelWarning = 2;
constexpr int kLevelError = 3;
constexpr int kWindowBackground = 5;
// A timeout is worth a warning; anything else is an error.
constexpr int kTimeoutBit = 0x2000;
// A closed connection is how a session ends, not a failure to show.
constexpr int kClosedConnection = 55;

struct RowColours {
    uint32_t background = 0;
    uint32_t text = 0;
};

// Halfway between the tint and the theme's window background, with the text
// colour that reads on it.
RowColours rowColours(const wxColour& tint, const wxColour& window) {
    const wxColour background = vorn::gui::wx::blendColours(tint, window, 0.5);
    RowColours colours;
    colours.background = vorn::packRgba(vorn::gui::wx::toRgba(background));
    colours.text = vorn::packRgba(vorn::gui::wx::toRgba(vorn::gui::wx::contrastingTextColour(background)));
    return colours;
}

// One column: the message. Warnings and errors have rows of their own
// colour, taken from the theme when the traits are made.
struct StatusMessageTraits : vorn::FieldTraits<StatusMessageTraits, StatusMessage> {
    StatusMessageTraits() {
        const wxColour window = vorn::gui::wx::themeColour(kWindowBackground);
        const RowColours error = rowColours(wxColour(255, 0, 0), window);
        const RowColours warning = rowColours(wxColour(255, 127, 0), window);
        auto pick = [error, warning](uint32_t RowColours::*which) {
            return [error, warning, which](const StatusMessage& message, uint32_t& out) {
                if (message.level != kLevelError && message.level != kLevelWarning) return false;
                out = (message.level == kLevelError ? error : warning).*which;
                return true;
            };
        };

        auto& column = addColumn(String());
        column.displayTextFunction = [](const StatusMessage& message) { return message.text; };
        column.roleColours[vorn::BackgroundColourRole] = pick(&RowColours::background);
        column.roleColours[vorn::TextColourRole] = pick(&RowColours::text);
    }

    String getDisplayText(const StatusMessage& message, int) const { return message.text; }
};

vorn::gui::wx::TaskDialogButton okButton() {
    vorn::gui::wx::TaskDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = vorn::gui::wx::TaskDialogButton::Default;
    return ok;
}

void showError(const String& text, const String& detail = String()) { vorn::appErrorBox(text, detail, {okButton()}); }

class StatusMessageModelImpl final : public StatusMessageModel,
                                     public vorn::DequeModel<StatusMessage, StatusMessageTraits> {
public:
    void addMessage(const String& text, int level) override {
        m_lastCode = 0;
        append(StatusMessage{text, level});
    }

    void post(const String& text, int level) override {
        switch (level) {
        case 0: vorn::logging::info(text); break;
        case kLevelWarning: vorn::logging::warning(text); break;
        case kLevelError: vorn::logging::error(text); break;
        default: break;
        }
        addMessage(text, level);
    }

    void postCommsError(int code) override {
        if (code == m_lastCode) return;
        m_lastCode = code;
        std::optional<StatusMessage> message = commsErrorMessage(code);
        if (!message) return;
        if (message->level == kLevelWarning)
            vorn::logging::warning(message->text);
        else
            vorn::logging::error(message->text);
        append(std::move(*message));
    }

    // One override for both bases: the interface's and the model's.
    void clear() override { DequeModel::clear(); }

    vorn::Model& model() override { return *this; }

    const StatusMessage* lastMessage() const override { return items.empty() ? nullptr : &items.back(); }

    void copyToClipboard() override {
        String text;
        try {
            for (const StatusMessage& message : items) text += message.text + String("\r\n");
        } catch (const std::bad_alloc&) {
            showError(vorn::tr("Memory allocation failure"));
            return;
        }
        wxClipboardLocker locker;
        if (!locker) return;
        wxTheClipboard->SetData(new wxTextDataObject(text));
    }

    void saveToFile(const String& path) override {
        try {
            vorn::TFileStream file(path.ToStdWstring(), vorn::StreamOpenMode::Create);
            for (const StatusMessage& message : items) {
                const std::string line = vorn::toUtf8(message.text) + "\r\n";
                file.write(line.data(), static_cast<uint32_t>(line.size()));
            }
            file.close();
        } catch (const vorn::Exception& e) {
            showError(e.message(), e.detail());
        }
    }

private:
    void append(const StatusMessage& message) { insert(count(), message); }

    int m_lastCode = 0;
};

}  // namespace

std::unique_ptr<StatusMessageModel> createStatusMessageModel() { return std::make_unique<StatusMessageModelImpl>(); }

std::optional<StatusMessage> commsErrorMessage(int code) {
    if (code == kClosedConnection) return std::nullopt;
    const int level = (code & kTimeoutBit) ? kLevelWarning : kLevelError;
    return StatusMessage{vorn::tr("Error: ") + vorncom::ecuErrorText(static_cast<vorncom::EcuError>(code)), level};
}

CommsCapture& commsCapture() {
    // A first call that throws (no temporary file) leaves the next call to
    // try again.
    static CommsCapture capture = [] {
        vorn::vcap::File::Options options;
        options.mode = vorn::vcap::File::ModeRecord;
        options.path = temporaryFileName(String("vcap"));
        options.maxSize = 0;
        CommsCapture made;
        made.file = std::make_shared<vorn::vcap::File>(options);
        made.logger = std::make_shared<vorn::vcap::Logger>(made.file);
        return made;
    }();
    return capture;
}
