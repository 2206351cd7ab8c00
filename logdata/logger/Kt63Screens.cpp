// The screens of the KT63 device document: the links of the base screens'
// elements, the generated Diagnostics and Min / Max pages and the keys that
// step from screen to screen.

#include "logdata/logger/Kt63Setup.h"

#include "framework/core/String.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace yev {

using Corvane5::Item;
using vorn::String;

namespace {

// These numbers are the item types of the device document's store. A screen is a child of the
// device, and its elements and keys are children of that screen.
constexpr uint16_t kTidScreen = 105;
constexpr uint16_t kTidOutput = 107;
constexpr uint16_t kTidElement = 109;
constexpr uint16_t kTidKey = 152;

constexpr int kVidName = 1002;
constexpr int kVidMinimum = 1005;
constexpr int kVidMaximum = 1006;
constexpr int kVidText = 1007;
constexpr int kVidFormat = 1016;
constexpr int kVidKind = 1019;
constexpr int kVidWidth = 1020;
constexpr int kVidHeight = 1021;
constexpr int kVidX = 1022;
constexpr int kVidY = 1023;
constexpr int kVidNumber = 1029;
constexpr int kVidFont = 1037;
// In a key this value is the screen to go to. In a kind 8 element the same number holds the count
// of lights, which linkScreenElements divides the shift range by.
constexpr int kVidTarget = 1041;
constexpr int kVidStart = 1045;
constexpr int kVidStep = 1046;
constexpr int kVidKeyIndex = 1054;
constexpr int kVidAction = 1138;
constexpr int kVidKey = 1139;
constexpr int kVidFlag = 6013;
constexpr int kVidFontSize = 8001;
constexpr int kVidColour = 10001;

constexpr int kMenuKey = 1, kMinMaxKey = 2, kPreviousKey = 4, kNextKey = 5;
constexpr int kGoToScreen = 6, kToggleMinMax = 17;
constexpr int kMenuScreen = 10;
constexpr int kPageSize = 24, kRows = 12;
constexpr uint32_t kKeyColour = 0x404080;

// Numbers 10 to 19 lie outside both ranges. The menu screen, 10, sits in that gap, so
// chainScreenKeys gives it no next or previous key and highestScreenNumber leaves it out. Screen 0
// and the template screens from 128 up are not shown screens either.
bool isShownScreen(int number) { return (number >= 1 && number <= 9) || (number >= 20 && number <= 127); }

// A screen without a number reads as 0xFFFF, which matches neither screen 0 nor a shown screen, so
// the callers pass it by.
int screenNumberOf(const Item& screen) { return screen.getValue<uint16_t>(kVidNumber, uint16_t(0xFFFF)); }

// Names are compared without regard to case and the first match wins. An empty Item comes back
// when the device has no such output; callers test for that before they make a reference.
Item findOutput(const Item& device, const String& name) {
    for (const Item& child : device.children(kTidOutput))
        if (child.getUtf16(kVidName).CmpNoCase(name) == 0) return child;
    return Item();
}

uint32_t colourOfKind(int kind) {
    switch (kind) {
    case 1: return 0x00FF00;
    case 2: return 0x00D8FF;
    case 3: return 0xFF9400;
    case 4: return 0x7F7F00;
    case 5: return 0xFF00B2;
    default: return 0xFFFFFF;
    }
}

// Lets numbered elements share one rule: "RPM2" and "RPM" both give "RPM". A name made of digits
// alone gives an empty string.
String withoutTrailingDigits(const String& name) {
    size_t end = name.length();
    while (end > 0 && name[end - 1] >= '0' && name[end - 1] <= '9') --end;
    return name.mid(0, end);
}

// Creates the part that the text, value and rectangle elements have in common. The coordinates are
// narrowed to 16 bits, so they must not be negative. An empty Item means that the append failed,
// and the helpers below then write nothing more.
Item appendElement(Item& screen, int kind, const String& name, int x, int y) {
    Item element = screen.appendChild(kTidElement);
    if (!element) return element;
    element.setValue<uint16_t>(kVidKind, uint16_t(kind));
    element.setUtf16(kVidName, name);
    element.setValue<uint16_t>(kVidX, uint16_t(x));
    element.setValue<uint16_t>(kVidY, uint16_t(y));
    return element;
}

void addText(Item& screen, const String& name, const String& text, int x, int y, uint32_t colour) {
    Item element = appendElement(screen, 7, name, x, y);
    if (!element) return;
    element.setValue<uint32_t>(kVidColour, colour);
    element.setUtf16(kVidText, text);
    element.setValue<uint16_t>(kVidFontSize, 18);
    element.setUtf16(kVidFont, String("Arial"));
    element.setValue<uint8_t>(1141, 0);
    element.setValue<uint32_t>(10012, 0);
}

void addValue(Item& screen, const String& name, int x, int y, const Item& output, const String& format,
              uint32_t colour) {
    Item element = appendElement(screen, 6, name, x, y);
    if (!element) return;
    element.setValue<uint32_t>(kVidColour, colour);
    element.setValue<uint32_t>(10002, 0);
    element.setUtf16(kVidFormat, format);
    element.setValue<uint16_t>(kVidFontSize, 18);
    element.setUtf16(kVidFont, String("Arial"));
    element.setValue<uint8_t>(1107, 2);
    element.setValue<uint32_t>(10012, 0);
    // Without an output the cell is still placed on the screen, but it has nothing to show a value
    // from.
    if (output) element.createReference(1, kVidName, output);
}

// The top is fixed at 25 and the height at 242, which holds the twelve rows of 20 that
// addValueGrid starts at 28: the last row begins at 28 + 11 * 20 = 248, and the rectangle ends at
// 267.
void addRectangle(Item& screen, const String& name, int x, uint32_t colour) {
    Item element = appendElement(screen, 14, name, x, 25);
    if (!element) return;
    element.setValue<uint8_t>(1105, 1);
    element.setValue<uint8_t>(1106, 1);
    element.setValue<uint16_t>(kVidWidth, 218);
    element.setValue<uint16_t>(kVidHeight, 242);
    element.setValue<uint32_t>(10004, 0);
    element.setValue<uint32_t>(10003, colour);
}

Item findKey(const Item& screen, int key) {
    for (const Item& child : screen.children(kTidKey))
        if (child.getValue<uint8_t>(kVidKey, uint8_t(0)) == key) return child;
    return Item();
}

// Adds without looking for a key of the same number, so code that may meet an existing key has to
// call findKey first, as chainScreenKeys does.
Item addKey(Item& screen, int key, int action, int target) {
    Item item = screen.appendChild(kTidKey);
    if (!item) return item;
    item.setValue<uint8_t>(kVidKey, uint8_t(key));
    item.setValue<uint8_t>(kVidAction, uint8_t(action));
    item.setValue<uint16_t>(kVidNumber, 0);
    item.setValue<uint16_t>(kVidKeyIndex, 0);
    item.setValue<uint16_t>(kVidTarget, uint16_t(target));
    return item;
}

// The next and previous keys get target 0 as a placeholder. chainScreenKeys finds them by their
// key number and fills in the real targets once the screens exist.
void addStandardKeys(Item& screen) {
    addKey(screen, kMenuKey, kGoToScreen, kMenuScreen);
    addKey(screen, kNextKey, kGoToScreen, 0);
    addKey(screen, kPreviousKey, kGoToScreen, 0);
}

// The output's display format by its sensor's maximum: fewer decimals for
// larger values, so that they fit their cell.
String valueFormat(const Item& output) {
    // Reference 65 of an output leads to its sensor. A missing output, sensor or maximum falls
    // back to two decimals. A maximum of 99 gives "#.##", 100 gives "#.#" and 1000 gives "#".
    const Item sensor = output ? output.reference(65) : Item();
    bool has = false;
    const double maximum = sensor ? sensor.getValue<double>(kVidMaximum, 0.0, &has) : 0.0;
    if (!has || maximum < 100) return String("#.##");
    return String(maximum < 1000 ? "#.#" : "#");
}

// Cuts the list into runs of 24 in their given order: 50 outputs give pages of 24, 24 and 2. An
// empty list gives no pages, so no screen is made for it. The pages hold the same pointers as the
// list and own nothing.
std::vector<std::vector<const Kt63UserOutput*>> pagesOf(const std::vector<const Kt63UserOutput*>& listed) {
    std::vector<std::vector<const Kt63UserOutput*>> pages;
    for (size_t i = 0; i < listed.size(); i += kPageSize)
        pages.emplace_back(listed.begin() + long(i), listed.begin() + long(std::min(listed.size(), i + kPageSize)));
    return pages;
}

// A single page keeps the plain title. With three pages the second, which has index 1, becomes
// "Diagnostics 2".
String pageTitle(const char* title, size_t page, size_t pages) {
    return pages > 1 ? String("%0 %1").arg(String(title)).arg(uint64_t(page + 1)) : String(title);
}

}  // namespace

// Template screens and the menu are passed over, so the result is 0 both for a device with screen
// 0 alone and for one with no counted screen at all.
int Kt63Setup::highestScreenNumber(const Item& device) {
    int highest = 0;
    for (const Item& screen : device.children(kTidScreen)) {
        const int number = screenNumberOf(screen);
        if (number == 0 || isShownScreen(number)) highest = std::max(highest, number);
    }
    return highest;
}

// Numbering goes on after the highest screen but jumps the gap that isShownScreen leaves: 4 is
// followed by 5, while 9 is followed by 20.
int Kt63Setup::nextScreenNumber(const Item& device) {
    const int highest = highestScreenNumber(device);
    return highest >= 9 && highest <= 18 ? 20 : highest + 1;
}

// Joins the shown screens into a ring through their next and previous keys. With screens 1 to 3,
// next on 3 leads to 1 and previous on 1 leads to 3. The highest number is taken once at the
// start, so this has to run after the last screen is added; build calls it behind both page
// generators. Existing keys are given new targets, missing ones are added.
void Kt63Setup::chainScreenKeys(Item& device) {
    const int highest = highestScreenNumber(device);
    if (highest == 0) return;
    for (Item screen : device.children(kTidScreen)) {
        const int b = screenNumberOf(screen);
        if (!isShownScreen(b)) continue;
        Item next = findKey(screen, kNextKey);
        if (!next) next = addKey(screen, kNextKey, kGoToScreen, 0);
        if (next) next.setValue<uint16_t>(kVidTarget, uint16_t(b + 1 > highest ? 1 : b + 1));
        Item previous = findKey(screen, kPreviousKey);
        if (!previous) previous = addKey(screen, kPreviousKey, kGoToScreen, 0);
        if (previous) previous.setValue<uint16_t>(kVidTarget, uint16_t(b == 1 ? highest : b - 1));
    }
}

// Connects the base document's screen elements to the user's choices by element name. It reads
// which outputs are primary, so the gear choice in build must be settled before this runs.
void Kt63Setup::linkScreenElements(Item& device) {
    const uint16_t screens = device.childCount(kTidScreen);
    for (int s = int(screens) - 1; s >= 0; --s) {
        Item screen = device.childAt(kTidScreen, uint32_t(s));
        if (!screen) continue;
        // The walk goes backwards because a gear element may be removed on the way. Removing one
        // then leaves the indexes still to be visited unchanged.
        for (int e = int(screen.childCount(kTidElement)) - 1; e >= 0; --e) {
            Item element = screen.childAt(kTidElement, uint32_t(e));
            if (!element) continue;
            const String base = withoutTrailingDigits(element.getUtf16(kVidName));
            if (!gearEnabled && base.CmpNoCase(String("gear")) == 0) {
                element.remove();
                continue;
            }
            // Several outputs can share a display name, such as one quantity from two sources. The
            // primary one decides what the element shows, and the search ends there even if the
            // device has no output of that name.
            for (const Kt63UserOutput& user : userOutputs)
                if (user.primary && user.displayName == base) {
                    if (const Item output = findOutput(device, user.name))
                        element.createReference(66, kVidName, output);
                    break;
                }
            if (base != String("RPM")) continue;
            const int kind = element.getValue<uint16_t>(kVidKind, uint16_t(0));
            if (kind == 5) {
                element.setValue<double>(kVidMinimum, rpmMin);
                element.setValue<double>(kVidMaximum, rpmMax);
                element.setValue<uint8_t>(kVidFlag, rpmFlag ? 1 : 0);
                element.setValue<double>(kVidStart, shiftStart);
            } else if (kind == 8) {
                bool has = false;
                // The number of lights is held under the target value here. Five lights with a
                // shift range from 6000 to 7000 get a start of 6000 and a step of 1000 / 4 = 250.
                // An element without a light count is left as it is, start included.
                const int lights = element.getValue<uint16_t>(kVidTarget, uint16_t(0), &has);
                if (!has) continue;
                element.setValue<double>(kVidStart, shiftStart);
                // A single light has no step between lights.
                if (lights > 1) element.setValue<double>(kVidStep, (shiftEnd - shiftStart) / (lights - 1));
            }
        }
    }
}

// The title serves three times: as the screen's name, as the name of its title text and as the
// text itself. The number comes from the screens present so far, so pages follow one another in
// the order they are appended.
Item Kt63Setup::appendScreen(Item& device, const String& title) {
    const int number = nextScreenNumber(device);
    Item screen = device.appendChild(kTidScreen);
    if (!screen) return screen;
    screen.setUtf16(kVidName, title);
    screen.setValue<uint16_t>(kVidNumber, uint16_t(number));
    addText(screen, title, title, 20, 5, 255);
    return screen;
}

void Kt63Setup::addLegend(Item& screen, const std::vector<const Kt63UserOutput*>& listed) {
    std::vector<int> kinds;
    for (const Kt63UserOutput* user : listed)
        if (std::find(kinds.begin(), kinds.end(), user->kind) == kinds.end()) kinds.push_back(user->kind);
    // Sorting through reverse iterators gives descending order. As the labels are laid out from
    // right to left, the lowest kind ends up leftmost.
    std::sort(kinds.rbegin(), kinds.rend());
    int right = 460;
    for (const int kind : kinds) {
        // The label comes from the first user output of that kind with a qualifier, whether or not
        // it is on the page. A kind without one gets no label and takes up no room.
        const auto first = std::find_if(userOutputs.begin(), userOutputs.end(), [&](const Kt63UserOutput& user) {
            return user.kind == kind && !user.qualifier.empty();
        });
        if (first == userOutputs.end()) continue;
        const String& qualifier = first->qualifier;
        // Without a measuring function a character counts as 8 wide. A qualifier of four
        // characters then takes 32, so the first label starts at 460 - 32 = 428 and the next one
        // must end at 418.
        const int width = measureLegendText ? measureLegendText(qualifier) : 8 * int(qualifier.length());
        addText(screen, String("Legend") + qualifier, qualifier, right - width, 5, colourOfKind(kind));
        right -= width + 10;
    }
}

// Fills a screen with up to 24 name and value pairs in two columns of twelve. The caller cuts the
// list with pagesOf first, as entries past the 24th are not drawn.
void Kt63Setup::addValueGrid(Item& screen, const Item& device, const std::vector<const Kt63UserOutput*>& page) {
    screen.setValue<uint32_t>(10005, 0);
    screen.setValue<uint32_t>(10002, 0x808000);
    screen.setValue<uint32_t>(10003, 0xFF0000);
    screen.setValue<uint32_t>(10004, 0xFFFF00);
    screen.setValue<uint32_t>(10001, 0xFFFF00);
    screen.setValue<uint32_t>(10006, 0xFF);
    screen.setUtf16(kVidFont, String("Arial"));
    screen.setValue<uint16_t>(kVidFontSize, 18);
    addRectangle(screen, String("rect1"), 20, 64);
    addRectangle(screen, String("rect2"), 242, 64);
    addText(screen, String("KeyMenu"), String("M"), 5, 70, kKeyColour);
    addText(screen, String("KeyUp"), String("+"), 470, 70, kKeyColour);
    addText(screen, String("KeyDown"), String("-"), 470, 200, kKeyColour);
    for (size_t i = 0; i < page.size() && i < size_t(kPageSize); ++i) {
        const Kt63UserOutput& user = *page[i];
        const bool second = i >= size_t(kRows);
        // Entry 13 falls in the second column, in row 13 % 12 = 1, so its y is 48. Names start 4
        // inside the left edge of their rectangle, and the values' x lies 4 inside its right edge:
        // 20 + 218 - 4 = 234.
        const int y = 28 + 20 * int(i % kRows);
        const uint32_t colour = colourOfKind(user.kind);
        addText(screen, String("Text%0").arg(uint64_t(i)), user.displayName, second ? 246 : 24, y, colour);
        const Item output = findOutput(device, user.name);
        addValue(screen, String("Value%0").arg(uint64_t(i)), second ? 456 : 234, y, output, valueFormat(output),
                 colour);
    }
}

// Pages the logged outputs that have a qualifier and are not minimum or maximum values. The list
// holds pointers into userOutputs, so that vector must not grow or shrink until the pages are
// done.
void Kt63Setup::addDiagnosticsScreens(Item& device) {
    std::vector<const Kt63UserOutput*> listed;
    for (const Kt63UserOutput& user : userOutputs)
        if (user.logged && user.minMax == 0 && !user.qualifier.empty()) listed.push_back(&user);
    const auto pages = pagesOf(listed);
    for (size_t p = 0; p < pages.size(); ++p) {
        Item screen = appendScreen(device, pageTitle("Diagnostics", p, pages.size()));
        if (!screen) continue;
        // The legend gets the whole list and not just this page's part, so the labels are the same
        // on all the Diagnostics pages.
        addLegend(screen, listed);
        addStandardKeys(screen);
        addValueGrid(screen, device, pages[p]);
    }
}

void Kt63Setup::addMinMaxScreens(Item& device) {
    std::vector<const Kt63UserOutput*> listed;
    for (const Kt63UserOutput& user : userOutputs) {
        if ((user.minMax != 1 && user.minMax != 2) || user.qualifier.empty()) continue;
        // A minimum or maximum is listed when the primary output of its quantity has the same
        // qualifier. "Max Oil Temp (KT63)" needs "Oil Temp (KT63)" to be primary; with another
        // source as primary it is left out.
        for (const Kt63UserOutput& primary : userOutputs)
            if (primary.primary && primary.baseName == user.baseName && primary.qualifier == user.qualifier)
                listed.push_back(&user);
    }
    if (listed.empty()) return;
    Item screen0;
    for (const Item& screen : device.children(kTidScreen))
        if (screenNumberOf(screen) == 0) screen0 = screen;
    // Each listed output also gets a kind 10 element on screen 0 that refers to it. Without a
    // screen 0 this step is skipped and the pages are still made.
    if (screen0)
        for (const Kt63UserOutput* user : listed) {
            Item marker = screen0.appendChild(kTidElement);
            if (!marker) continue;
            marker.setValue<uint16_t>(kVidKind, 10);
            if (const Item output = findOutput(device, user->name)) marker.createReference(66, kVidName, output);
        }
    const Item toggle = findOutput(device, String("min max toggle"));
    const auto pages = pagesOf(listed);
    for (size_t p = 0; p < pages.size(); ++p) {
        Item screen = appendScreen(device, pageTitle("Min / Max", p, pages.size()));
        if (!screen) continue;
        addLegend(screen, listed);
        addStandardKeys(screen);
        Item key = addKey(screen, kMinMaxKey, kToggleMinMax, 0);
        if (key) {
            // addKey has written a target screen, which this key does not use. It refers to the
            // toggle output instead, if the device has one.
            key.deleteValue(kVidTarget);
            if (toggle) key.createReference(66, kVidName, toggle);
        }
        addValueGrid(screen, device, pages[p]);
        addText(screen, String("KeyReset"), String("R"), 5, 200, kKeyColour);
    }
}

}  // namespace yev
