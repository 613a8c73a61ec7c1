// The screen trace's "form" and "screen" lines: the status line, the form,
// its header and a menu's rows; every widget on the form describes itself
// (vuWidget::TraceItems). vuTrace.h tells the format.
#include "vuTrace.h"

#include <cstring>
#include <string>

#include "vuForm.h"
#include "vuMemIcon.h"
#include "vuMenu.h"
#include "vuMenuItem.h"
#include "vuStatusLine.h"
#include "vuStatusObject.h"
#include "vuTextObject.h"
#include "vuUI.h"
#include "vuViewPort.h"
#include "vuWidget.h"

// Writes one "form" line with the form's source file, name and header text. Does nothing for a
// null form or while tracing is off, so callers need not check either.
VU_C_API void vuTraceFormShown(vuForm *form)
{
    if (!form || !vuTraceEnabled())
        return;
    std::string file = vuTraceSourceOf(form);
    vuTraceLine("form")
        .Text("file", file.c_str())
        .Text("name", form->GetName())
        .Text("header", form->GetHeaderText())
        .Write();
}

namespace {

// The rows of a list menu, placed as the menu draws them.
void menuRows(vuMenu *menu, const vuViewPort &client, std::string &items)
{
    // Only list menus are laid out here; any other menu type adds no rows.
    if (menu->GetMenuType() != VU_MENU_LIST)
        return;
    // Rows stack at a pitch of row height plus interval and are shifted up by the scroll offset.
    // For example, with row 10, interval 2 and offset 30, the third child (g = 2) gets top 24 - 30
    // = -6 and is still traced, since -6 + 10 > 0.
    const int row = menu->GetRow();
    const int pitch = row + menu->GetRowInterval();
    const int off = menu->GetScroll().offset;
    const int W = menu->GetClientWidth(), H = menu->GetClientHeight();
    // The row leaves 4 pixels of the client width when the menu can scroll (room for the bar),
    // else 2.
    const int w = W - (menu->GetScroll().range > 0 ? 4 : 2);
    int g = 0;
    // g counts every child, items or not, because ++g runs on continue too, so a non-item child
    // still takes a row slot.
    for (vuViewObject *o = menu->GetFirst(); o; o = menu->GetNext(o), ++g) {
        if (o->GetType() != VU_TYPE_MENU_ITEM)
            continue;
        vuMenuItem *it = static_cast<vuMenuItem *>(o);
        const int top = g * pitch - off;
        // A row is skipped when it ends at or above the client top or starts at or below its
        // bottom; with H = 100, a row at top 100 is skipped.
        if (top + row <= 0 || top >= H)
            continue; // not drawn
        vuTraceItem item("row", client.offsetX + 1, client.offsetY + top, w, row);
        item.Str("name", it->GetName())
            .Num("fg", it->TraceTextColor())
            .Label(it->GetText(), it->GetFontIndex())
            .Rect("clip", client.offsetX, client.offsetY, W, H);
        if (it->IsBorder())
            item.Num("border", 1);
        if (!it->IsTransparency())
            item.Num("opaque", 1);
        item.AppendTo(items);
    }
}

// Adds nothing when there is no status line or it is hidden.
void statusItems(std::string &items)
{
    vuStatusLine *line = vuUI::GetStatusLine();
    if (!line || line->IsOption(VU_SL_HIDDEN))
        return;
    // The line sits at the screen's bottom with VU_SL_BOTTOM, else at the top; a 240-pixel screen
    // with a 20-pixel line gives top 220.
    const int top = line->IsOption(VU_SL_BOTTOM) ? vuUI::GetHeight() - line->GetHeight() : 0;
    vuTraceItem("statusline", 0, top, vuUI::GetWidth(), line->GetHeight()).AppendTo(items);
    for (vuViewObject *o = line->GetFirst(); o; o = line->GetNext(o)) {
        // Every child of the status line is taken as a status object, and its y is relative to the
        // line's top.
        vuStatusObject *s = static_cast<vuStatusObject *>(o);
        if (!s->IsVisible())
            continue;
        vuTraceItem item("status", s->GetX(), top + s->GetY(), s->GetWidth(), s->GetHeight());
        item.Str("name", s->GetName()).Num("fg", s->GetFrontColor());
        // Only text objects carry a label.
        if (s->GetType() == VU_TYPE_TEXT_OBJECT)
            item.Label(static_cast<vuTextObject *>(s)->GetText(), s->GetFontIndex());
        item.AppendTo(items);
    }
}

} // namespace

// Builds one JSON array in drawing order: status line, form, header and close icon, then menu rows
// or each widget's own items. It then writes the array inside a "screen" line with the screen
// size.
VU_C_API void vuTraceScreen(vuForm *form, int modal)
{
    if (!form || !vuTraceEnabled())
        return;
    std::string file = vuTraceSourceOf(form);

    std::string items = "[";
    statusItems(items);

    // The form where it is drawn: its own place moved by its containers.
    vuViewPort place;
    // The form's own rectangle comes first. ox and oy are saved before the parent's port
    // overwrites place, and only the parent's offsets are added to them.
    form->SetViewPort(&place);
    const int ox = place.x, oy = place.y;
    if (form->GetParent())
        form->GetParent()->GetViewPort(&place);
    const int fx = ox + place.offsetX, fy = oy + place.offsetY;
    const int fw = form->GetWidth(), fh = form->GetHeight();
    // Starts as the client size at the origin, then the form's port moves and clips it. Its
    // rectangle is the clip of every item, and its offsets place the widgets.
    vuViewPort client{0, 0, form->GetClientWidth(), form->GetClientHeight(), 0, 0};
    form->GetViewPort(&client);
    vuTraceItem formItem("form", fx, fy, fw, fh);
    formItem.Str("name", form->GetName())
        .Num("fg", form->GetFrontColor())
        .Num("bg", form->GetBackColor())
        .Num("options", form->GetOptions())
        .Rect("clip", client.x, client.y, client.width, client.height);
    if (form->GetType() == VU_TYPE_MENU)
        formItem.Num("selected", static_cast<vuMenu *>(form)->GetSelected()); // 1-based, 0 none
    formItem.AppendTo(items);

    const unsigned short options = form->GetOptions();
    if (options & VU_FO_HEADER) {
        // As the header draws itself: the picture at the left, the text
        // placed by the justification, the close icon at the right.
        const int hh = form->GetHeaderHeight();
        const _VU_TypeMemIcon close = static_cast<_VU_TypeMemIcon>(0), ok = static_cast<_VU_TypeMemIcon>(1);
        int iw = 0;
        // The header picture takes at most the header height in width; a 40-pixel image in a
        // 24-pixel header counts as 24.
        if (vuImage *image = form->GetHeaderImage())
            iw = image->GetWidth() < hh ? image->GetWidth() : hh;
        const char *text = form->GetHeaderText();
        // Spans the form's width less one pixel each side, or 0 for forms under 2 pixels wide.
        vuTraceItem header("header", fx + 1, fy, fw >= 2 ? fw - 2 : 0, hh);
        header.Num("fg", form->GetFrontHeaderColor()).Num("bg", form->GetBackHeaderColor());
        header.Label(text, form->GetHeaderFont());
        const int cw = vuUI::GetFontWidth(form->GetHeaderFont()), ch = vuUI::GetFontHeight(form->GetHeaderFont());
        // Text coordinates are added only for a text in a font of non-zero width; otherwise the
        // header has just its label.
        if (text && cw > 0) {
            const int tw = cw * static_cast<int>(std::strlen(text));
            const unsigned short j = form->GetHeaderJustify();
            int d;
            if (j & 0x1000) {
                d = 0;
            } else if (j & 0x2000) {
                int icons = 0;
                if (options & VU_FO_CANCEL)
                    icons += vuMemIcon::GetWidth(close) + 2;
                if (options & VU_FO_OK)
                    icons += vuMemIcon::GetWidth(ok) + 2;
                // Right placement stops before the icons. With fw 200, both icons 12 wide (28 with
                // gaps), no picture and tw 40, d = 200 - 28 - 40 - 4 = 128.
                d = fw - icons - iw - tw - 4;
            } else {
                // Centred: with fw 200 and 5 cells of 8, tw = 40 and d = 80, so tx = fx + iw + 84.
                d = (fw - tw) / 2;
            }
            // The font cell is centred vertically when shorter than the header: hh 24 and ch 8
            // give ty = fy + 8.
            header.Num("tx", fx + iw + d + 4).Num("ty", fy + (ch < hh ? (hh - ch) / 2 : 0)).Num("th", ch);
        }
        header.AppendTo(items);
        // The close icon is traced only with a cancel option not suppressed by VU_FO_NO_CLOSE, 2
        // pixels in from the right and 1 down.
        if ((options & VU_FO_CANCEL) && !(options & VU_FO_NO_CLOSE)) {
            const int icw = vuMemIcon::GetWidth(close), ich = vuMemIcon::GetHeight(close);
            vuTraceItem("close", fx + fw - icw - 2, fy + 1, icw, ich).AppendTo(items);
        }
    }

    if (form->GetType() == VU_TYPE_MENU) {
        menuRows(static_cast<vuMenu *>(form), client, items);
    } else {
        // Only children whose type lies from VU_TYPE_WIDGET up to, but not including,
        // VU_TYPE_STATUS_OBJECT describe themselves.
        for (vuViewObject *o = form->GetFirst(); o; o = form->GetNext(o))
            if (o->GetType() >= VU_TYPE_WIDGET && o->GetType() < VU_TYPE_STATUS_OBJECT)
                static_cast<vuWidget *>(o)->TraceItems(items, client);
    }
    items += "]";

    vuTraceLine("screen")
        .Text("file", file.c_str())
        .Text("name", form->GetName())
        .Text("header", form->GetHeaderText())
        .Number("modal", modal ? 1 : 0)
        .Number("width", vuUI::GetWidth())
        .Number("height", vuUI::GetHeight())
        .Json("items", items)
        .Write();
}

// Writes a fresh "screen" line, marked modal, while the focused widget shows a multi-tap strip,
// and once more after the strip goes on the same form, so the trace also records its removal.
VU_C_API void vuTraceTyping(vuForm *form)
{
    if (!form || !vuTraceEnabled())
        return;
    // Only the UI thread draws and calls this.
    static vuForm *stripShownOn = nullptr;
    vuWidget *focused = form->GetFocused();
    unsigned char key;
    const bool shown = focused && focused->TraceShowsHint(key);
    // The stripShownOn test gives the one extra screen after the strip closes. Switching forms
    // while a strip is open writes no such line for the old form.
    if (shown || stripShownOn == form)
        vuTraceScreen(form, 1);
    stripShownOn = shown ? form : nullptr;
}
