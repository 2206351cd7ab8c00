#pragma once
// What the application attaches to a tab page: an enabling formula,
// evaluated against the current ECU session's calibration, that enables or
// disables the tab while the session's values change. RequireAppTabInfo
// finds it on a page of a tab control or a tab sidebar, or attaches a new
// one. GUI thread only.

#include "app/base/session/Session.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabPage.h"
#include "framework/gui/shell/TabSidebar.h"

#include <functional>
#include <memory>

namespace vorncom {
class EnablerFormula;
}

namespace vorn {

class AppTabInfo : public gui::wx::ClientTabInfo, public GuardedObject {
public:
    // Follows the views' session changes.
    AppTabInfo();
    ~AppTabInfo() override;
    AppTabInfo(const AppTabInfo&) = delete;
    AppTabInfo& operator=(const AppTabInfo&) = delete;

    // The formula text; empty means always enabled. A text that does not
    // compile keeps the tab as it was.
    void setFormulaText(const String& text);
    const String& formulaText() const { return m_text; }
    // The session whose calibration the formula reads; null for none
    // (the tab is then enabled).
    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    // Told the verdict each time it changes.
    void setResultCallback(std::function<void(bool)> callback) { m_callback = std::move(callback); }
    bool enabled() const { return m_enabled; }

private:
    void rebuild();
    void report(bool enabled);

    String m_text;
    GuardedPtr<Session> m_session;
    std::unique_ptr<vorncom::EnablerFormula> m_formula;
    std::function<void(bool)> m_callback;
    bool m_enabled = true;
};

// How the two page owners keep their page records and enable a page.
namespace tab_info {
inline std::shared_ptr<gui::wx::ClientTabInfo> clientInfo(gui::wx::TabControl& owner, gui::wx::TabPage page) {
    return owner.pageInfo(page).clientInfo;
}
inline void setClientInfo(gui::wx::TabControl& owner, gui::wx::TabPage page,
                          std::shared_ptr<gui::wx::ClientTabInfo> info) {
    gui::wx::TabBarPage record = owner.pageInfo(page);
    record.clientInfo = std::move(info);
    owner.setPageInfo(page, record);
}
inline void enablePage(gui::wx::TabControl& owner, gui::wx::TabPage page, bool on) { owner.setPageEnabled(on, page); }

inline std::shared_ptr<gui::wx::ClientTabInfo> clientInfo(gui::wx::TabSidebarView& owner, gui::wx::TabPage page) {
    gui::wx::TabSidebarItem* item = owner.sidebar() ? owner.sidebar()->item(page) : nullptr;
    return item ? item->clientInfo : nullptr;
}
inline void setClientInfo(gui::wx::TabSidebarView& owner, gui::wx::TabPage page,
                          std::shared_ptr<gui::wx::ClientTabInfo> info) {
    if (gui::wx::TabSidebarItem* item = owner.sidebar() ? owner.sidebar()->item(page) : nullptr)
        item->clientInfo = std::move(info);
}
inline void enablePage(gui::wx::TabSidebarView& owner, gui::wx::TabPage page, bool on) {
    owner.setPageEnabled(page, on);
}
}  // namespace tab_info

// The current session of the views (the work pages' session hook); null
// without one.
Session* currentTabSession();

// The page's AppTabInfo; empty when its client information is absent or of
// another kind. Never creates one.
template <class Owner>
std::shared_ptr<AppTabInfo> findAppTabInfo(Owner* owner, gui::wx::TabPage page) {
    return owner ? std::dynamic_pointer_cast<AppTabInfo>(tab_info::clientInfo(*owner, page)) : nullptr;
}

// The page's AppTabInfo, or a new one put into a copy of the page record in
// place of what it held; a new one reads the current session and enables or
// disables the page in owner by its verdict.
template <class Owner>
std::shared_ptr<AppTabInfo> RequireAppTabInfo(gui::wx::TabPage page, Owner* owner) {
    if (auto found = findAppTabInfo(owner, page)) return found;
    auto info = std::make_shared<AppTabInfo>();
    tab_info::setClientInfo(*owner, page, info);
    info->setSession(currentTabSession());
    GuardedPtr<Owner> alive(owner);
    info->setResultCallback([alive, page](bool on) {
        if (Owner* o = alive.get()) tab_info::enablePage(*o, page, on);
    });
    return info;
}

template <class Owner>
void setTabEnableFormula(Owner* owner, gui::wx::TabPage page, const String& formula) {
    RequireAppTabInfo(page, owner)->setFormulaText(formula);
}

}  // namespace vorn
