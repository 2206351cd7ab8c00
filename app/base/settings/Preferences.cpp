
/*
 * Fills a property grid's model with the general options and the folders of the user settings
 * store. Each entry pairs a policy, which tells the grid how to edit and compare the value, with
 * an accessor, which reads and writes the store either through a member pointer or through a
 * getter and setter pair. Builder joins the two into a property and hands it to the model. The
 * properties may outlive the store, so each holds guarded pointers to it: once the store is gone,
 * a read throws and a write is dropped.
 */
#include "app/base/settings/UserSettings.h"
#include "framework/core/EnumPolicy.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SettingEnums.h"
#include "framework/core/Translator.h"

#include <algorithm>
#include <memory>
#include <utility>

// Named, so that a unity build keeps it apart from the store's own helpers.
namespace preferences_detail {

using vorn::String;

// A higher request is lowered to this rather than refused: 5000 is passed on as 1000.
constexpr unsigned kMaxUiFramesPerSecond = 1000;
// Has the same type as the field it limits, because std::min takes two arguments of one type. 100
// frames become 64, while 0 passes through and turns the animation off.
constexpr uint32_t kMaxAutoHideFrames = 64;

// Used on the reading paths only. A getter must return some value and has none to give once the
// store is gone, so it throws; the setters test the pointer themselves and return quietly.
UserSettings& alive(const vorn::GuardedPtr<UserSettings>& settings) {
    UserSettings* target = settings.get();
    if (!target) throw vorn::ObjectExpiredException();
    return *target;
}

// A typed member of the store; the notifying form broadcasts after a write.
template <class T>
struct MemberAccess {
    using ValueType = T;
    // The accessor is copied into a property that the model keeps, so a plain pointer or reference
    // here could dangle after the store is destroyed.
    vorn::GuardedPtr<UserSettings> settings;
    T UserSettings::*member;
    // The folder entries pass false, so choosing a folder does not broadcast a settings change.
    bool notify;

    // Returns a copy, so the caller holds nothing that points into the store.
    T get() const { return alive(settings).*member; }
    // The value is assigned before the broadcast, so that a listener reading the store sees the
    // new value. There is no test for equality: writing the value already held broadcasts as well.
    void set(const T& value) const {
        UserSettings* target = settings.get();
        if (!target) return;
        target->*member = value;
        if (notify) UserSettings::broadcastChange();
    }
};

// Named operations of the store.
template <class T>
struct FunctionAccess {
    using ValueType = T;
    // Unlike MemberAccess, this form has no notify flag and sends no broadcast itself. If a change
    // must be announced, the setter function has to do it.
    vorn::GuardedPtr<UserSettings> settings;
    // Plain function pointers cannot carry captured state, so everything a getter or setter needs
    // has to come from its arguments or from globals.
    T (*getter)(UserSettings&);
    void (*setter)(UserSettings&, T);

    T get() const { return getter(alive(settings)); }
    void set(const T& value) const {
        if (UserSettings* target = settings.get()) setter(*target, value);
    }
};

// A real without a grid default is never marked as differing from one.
struct PlainRealPolicy : vorn::RealPropertyPolicy {
    static bool isDefaultValue(double) { return false; }
};

// Expires with the store: reading then throws and writing does nothing,
// whichever way the grid's editors reach the value.
template <class Accessor, class Policy>
class StoreProperty : public vorn::Property2<Accessor, Policy> {
public:
    using Base = vorn::Property2<Accessor, Policy>;
    // The owner is handed over separately although the accessor guards the same store, because the
    // base class takes the accessor for itself and isExpired needs a pointer of its own to test.
    StoreProperty(vorn::GuardedPtr<UserSettings> owner, std::shared_ptr<vorn::PropertyDescription> description,
                  const Policy& policy, Accessor accessor)
        : Base(std::move(description), policy, std::move(accessor)), m_owner(std::move(owner)) {}

    // Either reason is enough: the base class's own, or the loss of the store.
    bool isExpired() const override { return Base::isExpired() || !m_owner; }

private:
    vorn::GuardedPtr<UserSettings> m_owner;
};

template <class T, class Policy>
using WithDefault = vorn::PropertyPolicyWithDefault<T, Policy>;

// Lives only while one of the define functions runs. It may therefore hold the model by reference,
// whereas the properties it creates receive guarded copies of the store pointer.
class Builder {
public:
    Builder(UserSettings& settings, vorn::PropertyModel& model) : m_settings(&settings), m_model(model) {}

    // T is deduced from the member pointer, so the accessor's value type follows the field's
    // declared type, and the policy passed in has to suit that type. Notification is on unless the
    // caller turns it off.
    template <class T, class Policy>
    void member(const wchar_t* name, const String& label, const wchar_t* help, T UserSettings::*field,
                const Policy& policy, bool notify = true) {
        add(name, label, help, policy, MemberAccess<T>{m_settings, field, notify});
    }

    // For values that need a conversion, a limit or a method call on the way. Callers write a plus
    // sign before each lambda to turn it into a function pointer; without it T could not be
    // deduced, since template deduction does not apply the lambda's conversion.
    template <class T, class Policy>
    void function(const wchar_t* name, const String& label, const wchar_t* help, T (*getter)(UserSettings&),
                  void (*setter)(UserSettings&, T), const Policy& policy) {
        add(name, label, help, policy, FunctionAccess<T>{m_settings, getter, setter});
    }

    // Takes the label untranslated and translates it here, unlike member and function, which
    // expect a label that is ready to show.
    void folder(const wchar_t* name, const wchar_t* label, const wchar_t* caption, String UserSettings::*field) {
        member(name, vorn::tr(label), L"", field, folderPolicy(caption), false);
    }

    // Static and public so that a folder reached through a getter and setter can use the same
    // policy as those stored in a plain member.
    static vorn::DirPolicy folderPolicy(const wchar_t* caption) {
        return vorn::DirPolicy(vorn::tr(caption), String(), 0);
    }

    // The single place where properties are made; member and function differ only in the accessor
    // they pass. The policy is copied for each property, so a caller may reuse or discard its own.
    template <class Policy, class Accessor>
    void add(const wchar_t* name, const String& label, const wchar_t* help, const Policy& policy, Accessor accessor) {
        // Looks at the first character, so help must be an empty text and not null where there is
        // none. An empty help text skips the translator.
        const String helpText = *help ? vorn::tr(help) : String();
        auto description = vorn::makePropertyDescription(String(name), label, helpText);
        // The model receives the new property in a reference-counted pointer, so nothing here has
        // to delete it.
        m_model.addProperty(vorn::RCPtr<vorn::Property>(
            new StoreProperty<Accessor, Policy>(m_settings, std::move(description), policy, std::move(accessor))));
    }

private:
    vorn::GuardedPtr<UserSettings> m_settings;
    vorn::PropertyModel& m_model;
};

// Lets the tables below translate wide literals without naming the namespace each time: a bare
// wide pointer belongs to no namespace, so an unqualified call would not find the translator in
// vorn.
String tr(const wchar_t* text) { return vorn::tr(String(text)); }

vorn::BoolPropertyPolicy checkBox() { return {}; }

// The default given here is what the grid compares with. It does not set the value the store
// starts with, so the two have to be kept in step by hand.
WithDefault<bool, vorn::YesNoPolicy> yesNo(bool gridDefault) {
    return {gridDefault, vorn::PropertyPolicy::SaveIfChanged};
}

// E comes from the enumerator passed in, so naming the default also selects the enum whose values
// the grid offers.
template <class E>
WithDefault<E, vorn::EnumPolicy<E>> enumeration(E gridDefault) {
    return {gridDefault, vorn::PropertyPolicy::SaveIfChanged};
}

// Properties reach the model in the order of these calls, so moving a call moves its entry. The
// names identify the properties and are separate from the translated labels.
void defineGeneral(UserSettings& settings, vorn::PropertyModel& model) {
    Builder b(settings, model);
    b.function(L"working_layout_per_version", tr(L"Versioned Working Layouts"),
               L"Use a separate Working Layout per version of a given ECU type.\nIf turned off then a single layout "
               L"for all versions of a given ECU type shall be used.",
               +[](UserSettings& s) { return s.workingLayoutPerVersion(); },
               +[](UserSettings& s, bool on) { s.setWorkingLayoutPerVersion(on); }, yesNo(false));
    b.member(L"balloon_tips_enabled", tr(L"Balloon Tips Enabled"),
             L"Enables the display of balloon hints within the user interface.", &UserSettings::balloonTipsEnabled,
             checkBox());
    b.member(L"safety_warning", tr(L"Safety Warning"), L"Display Safety warning when connecting to ECU.",
             &UserSettings::safetyWarning, checkBox());
    b.member(L"auto_text_contrast", tr(L"Auto Text Contrast"),
             L"Automatically select the highest contrast text colour based upon the background colour in grid "
             L"views.",
             &UserSettings::textContrastAuto, checkBox());
    b.member(L"loading_overlay_enabled", tr(L"Loading Overlay"), L"Display loading overlay when loading tabs",
             &UserSettings::loadingOverlayEnabled, checkBox());
    // The animation timer keeps the rate; 0 would stop it.
    b.function(L"ui_update_rate", tr(L"User Interface Update Rate (FPS)"),
               L"Rate at which the user interface responds to updates from channel reads etc.  In Frames Per "
               L"Second (FPS)",
               +[](UserSettings& s) { return static_cast<unsigned>(std::max(0, s.uiFramesPerSecond())); },
               +[](UserSettings&, unsigned fps) {
                   // The getter for this entry raises a negative rate to 0 before the cast, since
                   // -1 as an unsigned number would show as a huge rate. Here a 0 is ignored and
                   // the present rate stays.
                   if (fps == 0) return;
                   // The store argument is unused because the rate is passed to a hook; with no
                   // hook installed the edit has no effect. The limit is applied while the number
                   // is still unsigned, so 4000000000 becomes 1000 and cannot turn negative in the
                   // cast to int.
                   if (auto setRate = userSettingsHooks().setAnimationRate)
                       setRate(static_cast<int>(std::min(fps, kMaxUiFramesPerSecond)));
               },
               vorn::UnsignedIntPolicy());
    // Needs the function form for the upper limit. It assigns the field directly, so unlike the
    // entries made with member it does not broadcast the change.
    b.function(L"autohide_anim_frames", tr(L"Docking Autohide Animation Frames"),
               L"Number of frames used in autohide animation. To disable animation, set this to 0.",
               +[](UserSettings& s) { return static_cast<unsigned>(s.autoHideFrames); },
               +[](UserSettings& s, unsigned frames) { s.autoHideFrames = std::min(frames, kMaxAutoHideFrames); },
               vorn::UnsignedIntPolicy());
    b.function(L"font_min_pt_size", tr(L"Minimum Font Size"), L"Minimum font size for UI.",
               +[](UserSettings& s) { return s.minFontPointSize(); },
               +[](UserSettings& s, double size) { s.setMinFontPointSize(size); }, PlainRealPolicy());
    b.member(L"grid_trails", tr(L"Grid Trails"), L"Default setting for display trails on grids when online.",
             &UserSettings::enableGridTrails, checkBox());
    b.member(L"grid_colour_mode", tr(L"Grid Colour Mode"),
             L"Global colour mode setting for grids (gradient/state display)", &UserSettings::gridColourMode,
             enumeration(vorn::ColourModeDefault));
    b.member(L"display_modified_bold", String(L"Bold Modified Sites"),
             L"Displays modified options, and table/map sites with bold text", &UserSettings::displayModifiedBold,
             yesNo(true));
    // The grid treats 0.75 as the default, so that value is not marked as changed.
    vorn::RealPropertyPolicy opacity(0.75, vorn::PropertyPolicy::SaveIfChanged);
    opacity.maxDecimals = 2;
    opacity.minimum = 0.1;
    // A width counted from the minimum, not an upper bound: 0.1 plus 0.9 gives the 1.0 that the
    // help text promises. Changing the minimum alone would move the upper end too.
    opacity.range = 0.9;
    b.member(L"grid_selection_opacity", tr(L"Grid Selection Opacity"),
             L"Change the opacity/transparency of grid selections.  Number between 0.1 and 1.0",
             &UserSettings::gridSelectionOpacity, opacity);
    b.member(L"auto_size_grids", tr(L"Auto Font Size on Grids"),
             L"Global setting for auto font size for map grids and table grids.", &UserSettings::autoSizeGrids,
             enumeration(vorn::YesNoDefaultYes));
    b.member(L"auto_stretch_grid_axes", tr(L"Stretch Grid Axes"),
             L"Global setting for auto axis sretch for map grids and table grids.",
             &UserSettings::autoStretchGridAxes, enumeration(vorn::YesNoDefaultYes));
    b.member(L"link_selection", tr(L"Link Selections"),
             L"Link the selection between different views of the same object (e.g. map grid and map graph display "
             L"the same selection).",
             &UserSettings::enableLinkSelection, checkBox());
    b.member(L"range_mode", tr(L"Range Mode"), L"Default range mode for views such as table graphs.",
             &UserSettings::rangeMode, enumeration(vorn::RangeModeDefault));
    // This entry and the next go through the store's accessor methods rather than a member, so any
    // work those methods do is kept when the grid edits the value.
    b.function(L"default_show_border", tr(L"Show Border Default"),
               L"Defines the default for the 'Show Border' setting on new Tabs.",
               +[](UserSettings& s) { return s.defaultShowBorder(); },
               +[](UserSettings& s, bool on) { s.setDefaultShowBorder(on); }, yesNo(false));
    b.function(L"default_show_title", tr(L"Show Title Default"),
               L"Defines the default for the 'Show Title' setting on new Tabs.",
               +[](UserSettings& s) { return s.defaultShowTitle(); },
               +[](UserSettings& s, bool on) { s.setDefaultShowTitle(on); }, yesNo(false));
    b.member(L"auto_size_param_lists", tr(L"Auto Font Size on Lists"),
             L"Global setting for auto font size for enumerations and channel lists.",
             &UserSettings::autoSizeParamLists, enumeration(vorn::YesNoDefaultNo));
    b.member(L"open_last_file_at_startup", tr(L"Open Last Calibration at Startup"),
             L"Automatically open the calibration you had in the previous session at startup.",
             &UserSettings::openLastFileAtStartup, checkBox());
    b.member(L"lazy_tab_loading", tr(L"Lazy Tab Loading"), L"Only load the contents of tabs when they are displayed.",
             &UserSettings::lazyTabLoading, checkBox());
    b.member(L"allow_tab_unloading", tr(L"Allow Tab Un-loading"),
             L"Allow un-loading of hidden tabs to reduce resource usage.", &UserSettings::allowTabUnloading,
             checkBox());
    b.member(L"enable_ask_ecu_store_changes", tr(L"Ask to store changes in ECU"),
             L"Control whether or not the 'store changes in ecu' question is asked when disconnecting.",
             &UserSettings::enableAskEcuStoreChanges, checkBox());
    b.member(L"tabs_save_mode", tr(L"Tabs Save Mode"), L"Control how default tabs are saved.",
             &UserSettings::tabsSaveMode, enumeration(vorn::TabsSaveAlwaysAsk));
    // Stored for other platforms' sake; 3D views here do not flicker.
    b.member(L"aero_flicker_workaround", tr(L"Aero Flicker Workaround"),
             L"Systems with Windows Aero enabled can experience flicker issues with 3D maps.  This implements a "
             L"workaround.  Disable it if you are seeing any corruption of 3D views.  You can also try disabling it "
             L"if you have performance problems.",
             &UserSettings::aeroFlickerWorkaround, checkBox());
    b.member(L"check_for_vyn_updates", tr(L"Check for original ECU definition file updates"),
             L"When opening ECU definition files, check if the originally installed file is newer than the "
             L"installed one and prompt to upgrade.",
             &UserSettings::checkOriginalVynUpdates, yesNo(true));
}

// The second text of each call is the label in the grid, and the third is the caption given to the
// folder policy. Both are translated inside Builder, so they are passed as plain literals.
void defineFolders(UserSettings& settings, vorn::PropertyModel& model) {
    Builder b(settings, model);
    b.folder(L"base_cal", L"Base Calibration", L"Base ZolTune folder", &UserSettings::baseCal);
    b.folder(L"cal", L"Calibration", L"Last ZolTune folder", &UserSettings::lastCal);
    b.folder(L"base_aspects", L"Base Aspects", L"Base Aspects folder", &UserSettings::baseAspects);
    b.folder(L"aspect", L"Calibration Aspects", L"Last Aspect folder", &UserSettings::lastAspect);
    b.folder(L"base_tabs", L"Base Layouts", L"Base Layouts folder", &UserSettings::baseTabs);
    b.folder(L".ZolLayout", L"Layouts", L"Last Layouts folder", &UserSettings::lastTabs);
    // Read through a method and written by key with setLastFolder, so there is no member pointer
    // to give to folder. The policy is built by hand to match the other entries.
    b.function(L".ZolLayout", tr(L"Working Layouts (non-versioned)"), L"",
               +[](UserSettings& s) { return s.workingLayoutsFolder(); },
               +[](UserSettings& s, String folder) { s.setLastFolder(String(L"working_layouts"), folder); },
               Builder::folderPolicy(L"Working Layouts (non-versioned) folder"));
    b.folder(L"log", L"Logs", L"Last LOG folder", &UserSettings::lastLog);
    b.folder(L"lsf", L"Logging Setup", L"Last LSF folder", &UserSettings::lastLsf);
    b.folder(L"cts", L"CAN Telemetry Setup", L"Last CTS folder", &UserSettings::lastCts);
    b.folder(L"dbc", L"DBC Signal Database", L"Last DBC folder", &UserSettings::lastDbc);
    b.folder(L"fin", L"Firmware", L"Last firmware folder", &UserSettings::lastFin);
    b.folder(L"settings", L"Colour Settings", L"Last Colour Settings folder", &UserSettings::lastSettings);
    b.folder(L"export", L"Export", L"Last Export folder", &UserSettings::lastExport);
}

}  // namespace preferences_detail

// Adds to whatever the model already holds; nothing is cleared first, so calling it twice on one
// model adds the entries twice.
void UserSettings::defineGeneralProperties(vorn::PropertyModel& model) { preferences_detail::defineGeneral(*this, model); }

void UserSettings::defineFolderProperties(vorn::PropertyModel& model) { preferences_detail::defineFolders(*this, model); }
