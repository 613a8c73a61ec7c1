/*
 * Places and draws the strip of letters that a multi-tap key cycles through, beside the field
 * being typed in. vuKeyHintRect and vuDrawKeyHint both look up the key's letter row in the field's
 * key scheme and take the field font's cell size. They pass through placeFor, which adds the
 * parent's client size and the text areas of the field's sibling widgets. vuKeyHintPlace then
 * picks a row clear of those areas. vuDrawKeyHint fills that strip, writes the letters and shows
 * the current tap's letter in swapped colours.
 */
#include "vuMultiTap.h"

#include <string.h>

#include "vuFont.h"
#include "vuForm.h"
#include "vuFrameBuffer.h"
#include "vuKeyScheme.h"
#include "vuUI.h"
#include "vuViewContainerObject.h"
#include "vuViewPort.h"

// The strip starts at the field's x and is pulled left so it ends at the client width, then
// clamped at 0. For example, x=100 with 5 letters of fw=8 gives width 40, and cw=120 moves left to
// 80.
bool vuKeyHintPlace(short x, short y, unsigned short h, int cw, int ch, int fw, int fh,
                    int letters, const std::vector<vuWidget::Area>& keepOff, short& hx, short& hy,
                    unsigned short& hw, unsigned short& hh)
{
    if (fw <= 0 || fh <= 0 || letters <= 0)
        return false;
    const int width = letters * fw;
    int left = x;
    if (left + width > cw)
        left = cw - width;
    if (left < 0)
        left = 0;
    // A free place: whole in the area, off the field and off every text.
    auto free = [&](int top) {
        if (top < 0 || top + fh > ch)
            return false;
        for (const vuWidget::Area& a : keepOff)
            if (a.w > 0 && a.h > 0 && left < a.x + a.w && a.x < left + width && top < a.y + a.h && a.y < top + fh)
                return false;
        return true;
    };
    int top = -1;
    // Distances grow from 0, and at each distance the place above is tried before the one below.
    // For y=50, fh=10 and h=20, the tops tried are 40, 70, 39, 71 and so on.
    for (int d = 0; d <= ch && top < 0; ++d) {
        if (free(y - fh - d))
            top = y - fh - d;
        else if (free(y + h + d))
            top = y + h + d;
    }
    // When no clear place exists, the strip goes just above the field if it fits, else just below,
    // else at the top, even over other texts.
    if (top < 0) {
        if (y >= fh)
            top = y - fh;
        else if (y + h + fh <= ch)
            top = y + h;
        else
            top = 0;
    }
    hx = static_cast<short>(left);
    hy = static_cast<short>(top);
    hw = static_cast<unsigned short>(width);
    hh = static_cast<unsigned short>(fh);
    return true;
}

bool vuHasGlyphs(const char* text)
{
    if (!text)
        return false;
    // Only space, tab, CR and LF count as blank.
    for (; *text; ++text)
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return true;
    return false;
}

void vuWholeTextArea(vuWidget* widget, const char* text, std::vector<vuWidget::Area>& out)
{
    if (widget->IsVisible() && vuHasGlyphs(text))
        out.push_back({widget->GetX(), widget->GetY(), widget->GetWidth(), widget->GetHeight()});
}

namespace {

// The parent's client area; the screen's without a parent.
void clientSize(vuViewContainerObject* parent, int& cw, int& ch)
{
    cw = parent ? parent->GetClientWidth() : vuUI::GetWidth();
    ch = parent ? parent->GetClientHeight() : vuUI::GetHeight();
}

// The texts of the field's neighbours on its parent.
std::vector<vuWidget::Area> othersTexts(vuWidget* field)
{
    std::vector<vuWidget::Area> out;
    vuViewContainerObject* parent = field->GetParent();
    if (!parent)
        return out;
    for (vuViewObject* o = parent->GetFirst(); o; o = parent->GetNext(o)) {
        const int type = o->GetType();
        // Only objects whose type lies in the widget range are cast and asked for text areas, and
        // the field itself is left out.
        if (o != field && type >= VU_TYPE_WIDGET && type < VU_TYPE_STATUS_OBJECT)
            static_cast<vuWidget*>(o)->GetTextAreas(out);
    }
    return out;
}

// The strip's place for the field and its row of letters, in cells of
// fw x fh.
bool placeFor(vuWidget* field, const char* row, int fw, int fh, short& hx, short& hy, unsigned short& hw,
              unsigned short& hh)
{
    if (!row || !*row)
        return false;
    int cw, ch;
    clientSize(field->GetParent(), cw, ch);
    return vuKeyHintPlace(field->GetX(), field->GetY(), field->GetHeight(), cw, ch, fw, fh,
                          static_cast<int>(strlen(row)), othersTexts(field), hx, hy, hw, hh);
}

} // namespace

bool vuKeyHintRect(vuWidget* field, unsigned char key, short& hx, short& hy, unsigned short& hw,
                   unsigned short& hh)
{
    if (!field || !key)
        return false;
    const unsigned short slot = field->GetFontIndex();
    return placeFor(field, vuKeyScheme::getKeyScheme(field->GetKeySchemeIndex(), key), vuUI::GetFontWidth(slot),
                    vuUI::GetFontHeight(slot), hx, hy, hw, hh);
}

void vuDrawKeyHint(vuFrameBuffer* fb, vuWidget* field, unsigned char key, unsigned char tapCount,
                   unsigned short front, unsigned short back)
{
    if (!fb || !field || !key)
        return;
    vuFont* F = fb->GetFont(field->GetFontIndex());
    if (!F || !F->GetWidth() || !F->GetHeight())
        return;
    const char* row = vuKeyScheme::getKeyScheme(field->GetKeySchemeIndex(), key);
    short x, top;
    unsigned short stripW, stripH;
    const int fw = F->GetWidth(), fh = F->GetHeight();
    if (!placeFor(field, row, fw, fh, x, top, stripW, stripH))
        return;
    const int L = static_cast<int>(strlen(row));
    // The tap count wraps by the row length, so tap 4 on a 3-letter row marks index 1.
    const int i = tapCount % L;
    vuViewPort hint{x, top, stripW, static_cast<uint16_t>(fh), 0, 0};
    // The parent's GetViewPort is applied to the strip's port before IsExist, and nothing is drawn
    // when no port remains.
    if (field->GetParent())
        field->GetParent()->GetViewPort(&hint);
    if (!vuViewPort::IsExist(&hint))
        return;
    fb->Fill(&hint, x, top, stripW, static_cast<unsigned short>(fh), back, 0);
    F->DrawString(fb, &hint, row, static_cast<unsigned short>(L), 0, 0, x, top, stripW,
                  static_cast<unsigned short>(fh), front);
    // The current letter's cell is drawn with the colours swapped, filled with front and written
    // in back.
    short cell = static_cast<short>(x + i * fw);
    fb->Fill(&hint, cell, top, static_cast<unsigned short>(fw), static_cast<unsigned short>(fh), front, 0);
    F->DrawString(fb, &hint, row + i, 1, 0, 0, cell, top, static_cast<unsigned short>(fw),
                  static_cast<unsigned short>(fh), back);
}

vuVirtualKeyboard* vuFindVirtualKeyboard(vuViewContainerObject* parent)
{
    // The global keyboard comes first, and a form parent's keyboard is used only when there is
    // none; any other parent yields null.
    vuVirtualKeyboard* kb = vuUI::GetVirtualKeyboard();
    if (!kb) {
        vuForm* form = dynamic_cast<vuForm*>(parent);
        if (form)
            kb = form->GetVirtualKeyboard();
    }
    return kb;
}
