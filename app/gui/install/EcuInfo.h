#pragma once
// What is known of the definition in use and of the connected ECU, as one
// HTML page, and the two dialogs that show it: "ECU Information", which the
// main frame shows without blocking, and "Verify ECU Information", which
// firmware programming runs modally before it programs (it goes on only on
// "Continue"). While an ECU is connected the panel reads the serial number
// and the information strings from it and rebuilds the page as the reads
// complete. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>
#include <vector>

namespace vorncom {
class Ecu;
class EcuTransaction;
struct EcuDataRef;
class IEcuTxnMediator;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class HtmlView;
}  // namespace vorn::gui::wx

namespace qvcore {

class EcuInfoPanel : public vorn::gui::wx::Panel {
public:
    explicit EcuInfoPanel(wxWindow* parent);
    ~EcuInfoPanel() override;

    // Binds the panel to the mediator's session (null: none) and refreshes.
    void setMediator(vorncom::IEcuTxnMediator* mediator);
    vorncom::IEcuTxnMediator* mediator() const { return m_mediator.get(); }
    // Reads from the ECU when one is connected, then shows the page.
    void refresh();
    // The session tells no comms status of its own: the owner forwards the
    // mediator host's. With bit 1 (identified) a read round starts, once
    // per binding or definition reset.
    void commsStatusChanged(uint32_t status);

    vorn::gui::wx::HtmlView* htmlView() const { return m_html; }
    const vorn::String& pageBody() const { return m_body; }
    const vorn::String& serialText() const { return m_serialText; }
    bool isReading() const { return m_reading; }
    std::size_t pendingReads() const { return m_pending.size(); }

private:
    using TransactionPtr = vorn::RefCountedGuardedPtr<vorncom::EcuTransaction>;

    vorncom::Ecu* session() const;
    void readFromEcu();
    TransactionPtr queueRead(const vorn::String& title, const vorncom::EcuDataRef& ref, int count);
    void onReadFinished(vorncom::EcuTransaction* transaction);
    void showPage();
    void connectSession();

    vorn::gui::wx::HtmlView* m_html = nullptr;
    vorn::GuardedPtr<vorncom::IEcuTxnMediator> m_mediator;
    vorn::String m_serialText;
    TransactionPtr m_serialRead;
    std::vector<TransactionPtr> m_pending;
    bool m_reading = false;
    vorn::String m_body;
    vorn::SignalConnection m_definitionReset;
};

class EcuInfoDialogBase : public vorn::gui::wx::Dialog {
public:
    EcuInfoDialogBase(wxWindow* parent, const vorn::String& title);
    ~EcuInfoDialogBase() override;

    void setMediator(vorncom::IEcuTxnMediator* mediator) { m_panel->setMediator(mediator); }
    EcuInfoPanel* panel() const { return m_panel; }

protected:
    // Size, centring, the first page, then the stored geometry.
    void finishLayout(wxSizer* main);

    EcuInfoPanel* m_panel = nullptr;
};

class EcuInfoDialog : public EcuInfoDialogBase {
public:
    explicit EcuInfoDialog(wxWindow* parent);
};

class VerifyEcuInfoDialog : public EcuInfoDialogBase {
public:
    explicit VerifyEcuInfoDialog(wxWindow* parent);
    vorn::gui::wx::Button* continueButton() const { return m_continue; }

private:
    vorn::gui::wx::Button* m_continue = nullptr;
};

}  // namespace qvcore
