#include "app/base/settings/UserSettings.h"

#include "app/base/settings/UserSettings.h"
#include "app/base/settings/tests/UserSettingsFixture.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyModel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using vorn::PropertyEditorKind;
using vorn::String;

namespace {

// Keeps the editor requests and error texts the properties send; builds no
// window.
class RecordingEditorHost : public vorn::gui::wx::PropertyEditorHost {
public:
    RecordingEditorHost() { vorn::gui::wx::setPropertyEditorHost(this); }
    ~RecordingEditorHost() override { vorn::gui::wx::setPropertyEditorHost(nullptr); }

    wxWindow* createEditor(const vorn::PropertyEditorRequest& request) override {
        last = request;
        return nullptr;
    }
    void destroyLater(wxWindow*) override {}
    bool showError(const String& text) override {
        errors.push_back(text);
        return true;
    }

    vorn::PropertyEditorRequest request(vorn::Property& property) {
        property.createEditor(nullptr, nullptr);
        return last;
    }

    vorn::PropertyEditorRequest last;
    std::vector<String> errors;
};

std::vector<vorn::Property*> rootProperties(const vorn::PropertyModel& model) {
    std::vector<vorn::Property*> out;
    for (const auto& node : model.rootNode().children) out.push_back(node->property.get());
    return out;
}

std::vector<String> choiceTexts(const vorn::PropertyEditorRequest& request) {
    std::vector<String> out;
    for (const auto& [text, value] : request.choices) out.push_back(text);
    return out;
}

class PreferencesTest : public user_settings_test::UserSettingsTest {
protected:
    vorn::Property& general(const char* name) {
        vorn::Property* property = m_general.findProperty(String(name));
        if (!property) throw std::runtime_error(std::string("no property ") + name);
        return *property;
    }

    std::unique_ptr<UserSettings> m_settings = std::make_unique<UserSettings>(false);
    vorn::PropertyModel m_general;
    RecordingEditorHost m_host;
};

}  // namespace

TEST_F(PreferencesTest, GeneralPageListsItsOptionsInOrderWithTheirKinds) {
    m_settings->defineGeneralProperties(m_general);
    struct Row {
        const char* name;
        const char* label;
        PropertyEditorKind kind;
    };
    const std::vector<Row> rows{
        {"working_layout_per_version", "Versioned Working Layouts", PropertyEditorKind::YesNoCombo},
        {"balloon_tips_enabled", "Balloon Tips Enabled", PropertyEditorKind::CheckBox},
        {"safety_warning", "Safety Warning", PropertyEditorKind::CheckBox},
        {"auto_text_contrast", "Auto Text Contrast", PropertyEditorKind::CheckBox},
        {"loading_overlay_enabled", "Loading Overlay", PropertyEditorKind::CheckBox},
        {"ui_update_rate", "User Interface Update Rate (FPS)", PropertyEditorKind::IntegerSpin},
        {"autohide_anim_frames", "Docking Autohide Animation Frames", PropertyEditorKind::IntegerSpin},
        {"font_min_pt_size", "Minimum Font Size", PropertyEditorKind::Real},
        {"grid_trails", "Grid Trails", PropertyEditorKind::CheckBox},
        {"grid_colour_mode", "Grid Colour Mode", PropertyEditorKind::EnumCombo},
        {"display_modified_bold", "Bold Modified Sites", PropertyEditorKind::YesNoCombo},
        {"grid_selection_opacity", "Grid Selection Opacity", PropertyEditorKind::SpinKnob},
        {"auto_size_grids", "Auto Font Size on Grids", PropertyEditorKind::EnumCombo},
        {"auto_stretch_grid_axes", "Stretch Grid Axes", PropertyEditorKind::EnumCombo},
        {"link_selection", "Link Selections", PropertyEditorKind::CheckBox},
        {"range_mode", "Range Mode", PropertyEditorKind::EnumCombo},
        {"default_show_border", "Show Border Default", PropertyEditorKind::YesNoCombo},
        {"default_show_title", "Show Title Default", PropertyEditorKind::YesNoCombo},
        {"auto_size_param_lists", "Auto Font Size on Lists", PropertyEditorKind::EnumCombo},
        {"open_last_file_at_startup", "Open Last Calibration at Startup", PropertyEditorKind::CheckBox},
        {"lazy_tab_loading", "Lazy Tab Loading", PropertyEditorKind::CheckBox},
        {"allow_tab_unloading", "Allow Tab Un-loading", PropertyEditorKind::CheckBox},
        {"enable_ask_ecu_store_changes", "Ask to store changes in ECU", PropertyEditorKind::CheckBox},
        {"tabs_save_mode", "Tabs Save Mode", PropertyEditorKind::EnumCombo},
        {"aero_flicker_workaround", "Aero Flicker Workaround", PropertyEditorKind::CheckBox},
        {"check_for_vyn_updates", "Check for original ECU definition file updates", PropertyEditorKind::YesNoCombo},
    };
    const auto properties = rootProperties(m_general);
    ASSERT_EQ(rows.size(), properties.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(String(rows[i].name), properties[i]->name());
        EXPECT_EQ(String(rows[i].label), properties[i]->label());
        EXPECT_FALSE(properties[i]->helpText().empty());
        EXPECT_EQ(rows[i].kind, m_host.request(*properties[i]).kind);
    }
    EXPECT_EQ(String("Rate at which the user interface responds to updates from channel reads etc.  In Frames Per "
                     "Second (FPS)"),
              general("ui_update_rate").helpText());
    EXPECT_EQ((std::vector<String>{String("Default"), String("No"), String("Yes")}),
              choiceTexts(m_host.request(general("auto_size_grids"))));
    EXPECT_EQ((std::vector<String>{String("Always Ask"), String("Always Discard"), String("Always Save")}),
              choiceTexts(m_host.request(general("tabs_save_mode"))));
    EXPECT_EQ((std::vector<String>{String("No"), String("Yes")}),
              choiceTexts(m_host.request(general("display_modified_bold"))));
}

TEST_F(PreferencesTest, TextFormsAndGridDefaultsFollowTheKinds) {
    m_settings->safetyWarning = true;
    m_settings->displayModifiedBold = true;
    m_settings->gridColourMode = vorn::ColourModeGradient;
    m_settings->autoSizeParamLists = vorn::YesNoDefaultDefault;
    m_settings->tabsSaveMode = vorn::TabsSaveAlwaysSave;
    m_settings->autoHideFrames = 12;
    m_settings->defineGeneralProperties(m_general);

    struct Row {
        const char* name;
        const char* text;
        bool atGridDefault;
    };
    for (const Row& row : std::vector<Row>{{"safety_warning", "1", false},
                                           {"display_modified_bold", "Yes", true},
                                           {"working_layout_per_version", "Yes", false},
                                           {"grid_colour_mode", "Gradient", false},
                                           {"auto_size_param_lists", "Default", false},
                                           {"auto_size_grids", "Yes", true},
                                           {"range_mode", "Default", true},
                                           {"tabs_save_mode", "Always Save", false},
                                           {"grid_selection_opacity", "0.75", true},
                                           {"autohide_anim_frames", "12", false},
                                           {"check_for_vyn_updates", "Yes", true}}) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(String(row.text), general(row.name).valueText());
        EXPECT_EQ(row.atGridDefault, general(row.name).isDefault());
    }

    general("display_modified_bold").setValue(String("No"));
    EXPECT_FALSE(m_settings->displayModifiedBold);
    EXPECT_FALSE(general("display_modified_bold").isDefault());
    general("tabs_save_mode").setValue(String("always ask"));
    EXPECT_EQ(vorn::TabsSaveAlwaysAsk, m_settings->tabsSaveMode);
    EXPECT_TRUE(general("tabs_save_mode").isDefault());
}

TEST_F(PreferencesTest, MemberEditsBroadcastOnceAndFunctionEditsReachTheStore) {
    m_settings->defineGeneralProperties(m_general);
    general("safety_warning").setValue(String("0"));
    EXPECT_FALSE(m_settings->safetyWarning);
    EXPECT_EQ(String("0"), general("safety_warning").valueText());
    EXPECT_EQ(1, user_settings_test::g_broadcasts);
    // The same value again stores nothing and tells nobody.
    general("safety_warning").setValue(String("0"));
    EXPECT_EQ(1, user_settings_test::g_broadcasts);

    general("open_last_file_at_startup").setValue(String("0"));
    EXPECT_FALSE(m_settings->openLastFileAtStartup);
    general("auto_size_grids").setValue(String("Default"));
    EXPECT_EQ(vorn::YesNoDefaultDefault, m_settings->autoSizeGrids);
    EXPECT_EQ(3, user_settings_test::g_broadcasts);

    general("default_show_title").setValue(String("No"));
    EXPECT_FALSE(m_settings->defaultShowTitle());
    general("working_layout_per_version").setValue(String("No"));
    EXPECT_FALSE(m_settings->workingLayoutPerVersion());
    general("font_min_pt_size").setValue(String("7.5"));
    EXPECT_DOUBLE_EQ(7.5, m_settings->minFontPointSize());
}

TEST_F(PreferencesTest, OpacityIsRoundedToTwoDecimalsOnAKnobFromTenthToOne) {
    m_settings->defineGeneralProperties(m_general);
    vorn::Property& opacity = general("grid_selection_opacity");
    const vorn::PropertyEditorRequest knob = m_host.request(opacity);
    EXPECT_DOUBLE_EQ(0.1, knob.minimum);
    EXPECT_DOUBLE_EQ(1.0, knob.minimum + knob.range);
    EXPECT_EQ(2, knob.decimals);

    struct Case {
        const char* typed;
        double stored;
        const char* shown;
    };
    for (const Case& c : std::vector<Case>{{"0.756", 0.76, "0.76"}, {"0.1", 0.1, "0.1"}, {"1", 1.0, "1"},
                                           {"0.333333", 0.33, "0.33"}, {"0.125", 0.13, "0.13"}}) {
        SCOPED_TRACE(c.typed);
        opacity.setValue(String(c.typed));
        EXPECT_DOUBLE_EQ(c.stored, m_settings->gridSelectionOpacity);
        EXPECT_EQ(String(c.shown), opacity.valueText());
    }
    opacity.setValueVariant(vorn::Variant(0.444));
    EXPECT_DOUBLE_EQ(0.44, m_settings->gridSelectionOpacity);
}

TEST_F(PreferencesTest, TextThatIsNoNumberLeavesTheValue) {
    m_settings->setMinFontPointSize(8.0);
    m_settings->gridSelectionOpacity = 0.5;
    m_settings->autoHideFrames = 3;
    m_settings->defineGeneralProperties(m_general);
    const int broadcasts = user_settings_test::g_broadcasts;
    for (const char* bad : {"", "abc", "x1.5", "--2", "."}) {
        SCOPED_TRACE(bad);
        general("font_min_pt_size").setValue(String(bad));
        general("grid_selection_opacity").setValue(String(bad));
        general("autohide_anim_frames").setValue(String(bad));
    }
    EXPECT_DOUBLE_EQ(8.0, m_settings->minFontPointSize());
    EXPECT_DOUBLE_EQ(0.5, m_settings->gridSelectionOpacity);
    EXPECT_EQ(3u, m_settings->autoHideFrames);
    EXPECT_EQ(broadcasts, user_settings_test::g_broadcasts);
}

namespace {
int g_animationRate = 24;
}

TEST_F(PreferencesTest, FrameRatesAreLimited) {
    UserSettingsHooks hooks = userSettingsHooks();
    hooks.animationRate = [] { return g_animationRate; };
    hooks.setAnimationRate = [](int rate) { g_animationRate = rate; };
    setUserSettingsHooks(hooks);
    g_animationRate = 24;
    m_settings->defineGeneralProperties(m_general);

    vorn::Property& rate = general("ui_update_rate");
    EXPECT_EQ(String("24"), rate.valueText());
    rate.setValue(String("0"));
    EXPECT_EQ(24, g_animationRate) << "0 would stop the timer";
    rate.setValue(String("5000"));
    EXPECT_EQ(1000, g_animationRate);
    rate.setValue(String("30"));
    EXPECT_EQ(30, g_animationRate);
    EXPECT_EQ(String("30"), rate.valueText());

    vorn::Property& frames = general("autohide_anim_frames");
    frames.setValue(String("100"));
    EXPECT_EQ(64u, m_settings->autoHideFrames);
    frames.setValue(String("0"));
    EXPECT_EQ(0u, m_settings->autoHideFrames);
}

TEST_F(PreferencesTest, FolderPageBindsTheRememberedFolders) {
    vorn::PropertyModel folders;
    m_settings->defineFolderProperties(folders);
    struct Row {
        const char* name;
        const char* label;
        const char* caption;
    };
    const std::vector<Row> rows{
        {"base_cal", "Base Calibration", "Base ZolTune folder"},
        {"cal", "Calibration", "Last ZolTune folder"},
        {"base_aspects", "Base Aspects", "Base Aspects folder"},
        {"aspect", "Calibration Aspects", "Last Aspect folder"},
        {"base_tabs", "Base Layouts", "Base Layouts folder"},
        {".ZolLayout", "Layouts", "Last Layouts folder"},
        {".ZolLayout", "Working Layouts (non-versioned)", "Working Layouts (non-versioned) folder"},
        {"log", "Logs", "Last LOG folder"},
        {"lsf", "Logging Setup", "Last LSF folder"},
        {"cts", "CAN Telemetry Setup", "Last CTS folder"},
        {"dbc", "DBC Signal Database", "Last DBC folder"},
        {"fin", "Firmware", "Last firmware folder"},
        {"settings", "Colour Settings", "Last Colour Settings folder"},
        {"export", "Export", "Last Export folder"},
    };
    const auto properties = rootProperties(folders);
    ASSERT_EQ(rows.size(), properties.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].label);
        EXPECT_EQ(String(rows[i].name), properties[i]->name());
        EXPECT_EQ(String(rows[i].label), properties[i]->label());
        EXPECT_TRUE(properties[i]->helpText().empty());
        const vorn::PropertyEditorRequest request = m_host.request(*properties[i]);
        EXPECT_EQ(PropertyEditorKind::Folder, request.kind);
        EXPECT_EQ(String(rows[i].caption), request.title);
        EXPECT_TRUE(request.startFolder.empty());
    }

    // A typed folder is kept as typed, without a check, and without telling anybody.
    const String dbc = vorn::fromNativePath(m_home.file("no/such/dbc"));
    properties[10]->setValue(dbc);
    EXPECT_EQ(dbc, m_settings->lastDbc);
    EXPECT_EQ(0, user_settings_test::g_broadcasts);
    const String layouts = vorn::fromNativePath(m_home.file("layouts-here"));
    properties[5]->setValue(layouts);
    EXPECT_EQ(layouts, m_settings->lastTabs);

    // The non-versioned working layouts are a keyed folder of the store.
    const String working = vorn::fromNativePath(m_home.file("working"));
    std::filesystem::create_directories(working.utf8_string());
    properties[6]->setValue(working);
    EXPECT_EQ(working, m_settings->value(String("folders/working_layouts")).toString());
    EXPECT_EQ(working, m_settings->workingLayoutsFolder());
    EXPECT_EQ(working, properties[6]->valueText());
}

namespace {

// A store whose keyed folders cannot be set.
class RefusingSettings : public UserSettings {
public:
    RefusingSettings() : UserSettings(false) {}
    void setLastFolder(const String& key, const String&) override {
        throw vorn::Exception(String("unhandled key ") + key);
    }
};

}  // namespace

TEST_F(PreferencesTest, SetterThatThrowsIsReportedAndTheOldValueStays) {
    RefusingSettings settings;
    vorn::PropertyModel folders;
    settings.defineFolderProperties(folders);
    vorn::Property& working = *rootProperties(folders)[6];
    const String before = working.valueText();
    int changes = 0;
    struct Counter : vorn::PropertyListener {
        int& n;
        explicit Counter(int& n) : n(n) {}
        void propertyChanged(vorn::Property*) override { ++n; }
    } counter(changes);
    working.addListener(&counter);

    working.setValue(vorn::fromNativePath(m_home.file("elsewhere")));
    working.removeListener(&counter);

    EXPECT_EQ(before, working.valueText());
    EXPECT_EQ(before, settings.workingLayoutsFolder());
    ASSERT_EQ(1u, m_host.errors.size());
    EXPECT_EQ(String("unhandled key working_layouts"), m_host.errors.front());
    EXPECT_EQ(1, changes) << "the editors are told to show the kept value again";
}

TEST_F(PreferencesTest, PropertiesOutlivingTheStoreThrowOnReadAndIgnoreWrites) {
    m_settings->defineGeneralProperties(m_general);
    vorn::PropertyModel folders;
    m_settings->defineFolderProperties(folders);
    m_settings.reset();

    EXPECT_THROW(general("safety_warning").valueText(), vorn::ObjectExpiredException);
    EXPECT_THROW(rootProperties(folders)[0]->valueText(), vorn::ObjectExpiredException);
    EXPECT_THROW(general("font_min_pt_size").valueText(), vorn::ObjectExpiredException);
    EXPECT_NO_THROW(general("font_min_pt_size").setValueVariant(vorn::Variant(9.0)));
    EXPECT_EQ(0, user_settings_test::g_broadcasts);
}
