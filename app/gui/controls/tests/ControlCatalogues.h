/*
 * Stands in for both global catalogues while one Catalogues object lives: its constructor installs
 * it as each, and its destructor clears them. A view under test looks an entry up by id, takes the
 * label and picture copied into the CatalogueEntry, and runs it by the same id. Successful runs of
 * both kinds land in one list, which the tests read back.
 */
#pragma once
// The command and wizard catalogues as the control views' tests install
// them: the command "actions/connect" and the wizard "tune", each with a
// picture of its own; what ran, in order.

#include "app/gui/instruments/ViewCatalogues.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <wx/bitmap.h>
#include <wx/image.h>

#include <string>
#include <vector>

namespace vorn::controls_test {

inline gui::wx::Icon solidIcon(unsigned char r, unsigned char g, unsigned char b) {
    wxImage image(12, 12);
    image.SetRGB(wxRect(0, 0, 12, 12), r, g, b);
    return gui::wx::Icon(wxBitmap(image));
}

struct Catalogues : ActionCatalogue, UserWizardCatalogue {
    Catalogues() {
        setActionCatalogue(this);
        setUserWizardCatalogue(this);
    }
    ~Catalogues() override {
        // Sets both back to none and not to what was installed before, so the lifetimes of two of
        // these must not overlap: the first one destroyed would uninstall the other.
        setActionCatalogue(nullptr);
        setUserWizardCatalogue(nullptr);
    }
    std::vector<std::string> actionIds() const override { return {"actions/connect"}; }
    bool findAction(const std::string& id, CatalogueEntry& out) const override {
        if (id != "actions/connect") return false;
        out.label = String(L"Connect");
        out.accelerator = String(L"F5");
        out.help = String(L"Connects to the ECU");
        out.icon = commandIcon;
        return true;
    }
    bool runAction(const std::string& id) override {
        if (id != "actions/connect") return false;
        ran.push_back(id);
        return true;
    }
    Model* model() override { return nullptr; }
    std::vector<std::string> topLevelIds() const override { return {"tune"}; }
    bool findWizard(const std::string& id, CatalogueEntry& out) const override {
        if (id != "tune") return false;
        out.label = String(L"Tune Idle");
        out.help = String(L"Walks through the idle settings");
        out.icon = wizardIcon;
        return true;
    }
    ModelIndex indexOf(const std::string&) const override { return ModelIndex(); }
    std::string idAt(const ModelIndex&) const override { return std::string(); }
    bool runWizard(const std::string& id) override {
        if (id != "tune") return false;
        // The prefix tells wizard runs from command runs in the shared list: "tune" is recorded as
        // "wizard/tune", while a command's id goes in unchanged.
        ran.push_back("wizard/" + id);
        return true;
    }

    // Initialised before the constructor body runs, so both pictures exist by the time the
    // catalogues are installed.
    gui::wx::Icon commandIcon = solidIcon(0, 200, 0);
    gui::wx::Icon wizardIcon = solidIcon(0, 0, 200);
    std::vector<std::string> ran;
};

}  // namespace vorn::controls_test
