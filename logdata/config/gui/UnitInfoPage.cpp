#include "logdata/config/gui/UnitInfoPage.h"

#include "framework/core/XmlEntities.h"
#include "framework/gui/controls/Colours.h"
#include "framework/services/units/Units.h"

#include <wx/app.h>
#include <wx/colour.h>

namespace yev {

namespace {

vorn::String colourText(int themeId) {
    const wxColour c = vorn::gui::wx::themeColour(themeId);
    return vorn::String(wxString::Format("#%02X%02X%02X", c.Red(), c.Green(), c.Blue()));
}

vorn::String applicationName() {
    return wxTheApp ? vorn::String(wxTheApp->GetAppDisplayName()) : vorn::String();
}

}  // namespace

UnitInfoPageStyle UnitInfoPageStyle::screen() {
    UnitInfoPageStyle style;
    style.plain = false;
    style.background = colourText(5);
    style.text = colourText(8);
    style.border = colourText(16);
    style.link = colourText(13);
    return style;
}

UnitInfoPageStyle UnitInfoPageStyle::print() {
    UnitInfoPageStyle style;
    style.plain = true;
    style.background = L"#FFFFFF";
    style.text = L"#000000";
    style.border = L"#AAAAAA";
    style.link = L"#333333";
    return style;
}

vorn::String escapeUnitInfoText(const vorn::String& text) {
    vorn::String out = vorn::encodeEntities(text, L"'");
    out.Replace(L"'", L"&apos;");
    return out;
}

vorn::String buildUnitInfoHtml(const vorn::units::UnitsModel& units, const UnitInfoPageStyle& style) {
    vorn::String page = L"<html><body";
    if (!style.plain)
        page += L" bgcolor=\"" + style.background + L"\" text=\"" + style.text + L"\" link=\"" + style.link + L"\"";
    page += L">";
    page += L"<h2>Units Overview</h2>";
    page += L"<h3>" + escapeUnitInfoText(applicationName()) + L"</h3>";
    for (int q = 0; q < units.quantityCount(); ++q) {
        const vorn::units::UnitQuantity& quantity = units.quantity(q);
        page += L"<p><b>" + escapeUnitInfoText(quantity.displayName()) + L" Units</b><br>";
        page += L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\"";
        if (!style.plain)
            page += L" bordercolor =\"" + style.border + L"\" bordercolorlight=\"" + style.border +
                    L"\" bordercolordark=\"" + style.border + L"\"";
        page += L">";
        page += L"<tr><th width=\"50%\" align=\"left\">Name</th><th width=\"20%\" align=\"left\">Unit</th>"
                L"<th width=\"30%\" align=\"left\">Math/Script Name</th></tr>";
        for (const vorn::units::Unit& unit : quantity.units()) {
            vorn::String script = escapeUnitInfoText(quantity.id() + L":" + unit.id.unit);
            if (!unit.aliases.empty()) {
                script += L"<br><br><i>Aliases:</i>";
                for (const vorn::String& alias : unit.aliases) script += L"<br>" + escapeUnitInfoText(alias);
            }
            page += L"<tr><td valign=\"top\">" + escapeUnitInfoText(unit.name) + L"</td><td valign=\"top\">" +
                    escapeUnitInfoText(unit.unitText) + L"</td><td valign=\"top\">" + script + L"</td></tr>";
        }
        page += L"</table></p><br><br>";
    }
    page += L"</body></html>";
    return page;
}

}  // namespace yev
