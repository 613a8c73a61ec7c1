/*
 * Base of all widgets: a flag word (hidden, selectable/selected, focusable/focused, transparency,
 * border, justification, scrolling), passive and active colour pairs, three owned images and two
 * scroll states. Draw is the common frame: it takes the widget's own rectangle clipped by the
 * parent's port, fills the background, calls the subclass's DrawItem, then draws scroll bars, the
 * border and the multi-tap hint. The hint is skipped when the parent form draws hints over
 * everything itself, which it does through DrawHintOver. Being active (selected or focused) picks
 * the colours and back image and can flip transparency and border. TraceItems is the screen-trace
 * side, built from the Trace* hooks that subclasses override.
 */
#include "vuWidget.h"

#include <string.h>

#include "vuEvent.h"
#include "vuForm.h"
#include "vuFrameBuffer.h"
#include "vuImage.h"
#include "vuKeyScheme.h"
#include "vuMultiTap.h"
#include "vuTrace.h"
#include "vuViewContainerObject.h"
#include "vuViewPort.h"
#include "vuWidgetParts.h"

namespace {

// Geometry of the scroll bars: a two-pixel band three pixels in from the
// edge, a 16-pixel thumb, shown only on widgets at least 20 pixels across.
const unsigned short kBarWidth = 2;
const unsigned short kBarMinSize = 20;
const unsigned short kThumb = 16;

}

vuWidget::vuWidget() : vuWidget(0, 0, 0, 0) {}

vuWidget::vuWidget(short x, short y, unsigned short w, unsigned short h)
    : vuViewObject(x, y, w, h),
      flags(0),
      font(0),
      keyScheme(0),
      passiveFront(0xFFFF),
      passiveBack(0),
      activeFront(0xFFFF),
      activeBack(0),
      image(nullptr),
      passiveBackImage(nullptr),
      activeBackImage(nullptr),
      scrollX{0, 0, 0, 0},
      scrollY{0, 0, 0, 0}
{
}

// The three images are owned and released through vuReplaceImage with null.
vuWidget::~vuWidget()
{
    vuReplaceImage(image, nullptr);
    vuReplaceImage(passiveBackImage, nullptr);
    vuReplaceImage(activeBackImage, nullptr);
}

// The event point is converted into the parent's coordinates first. A point the parent reports
// outside fails, and without a parent the raw point is tested.
bool vuWidget::hitTest(const vuEvent* e, short& px, short& py)
{
    px = static_cast<short>(e->x);
    py = static_cast<short>(e->y);
    bool inside = parent ? parent->ConvertPoint(px, py) : true;
    return inside && IsInside(px, py);
}

_VU_TypeObject vuWidget::GetType() const
{
    return VU_TYPE_WIDGET;
}

int vuWidget::GetString(char*, unsigned short)
{
    return 0;
}

// UnSelect and UnFocus only clear their flags on a visible widget that allows them, so a hidden
// widget keeps its selected or focused bit.
void vuWidget::Reset()
{
    scrollX = vuScrollState{0, 0, 0, 0};
    scrollY = vuScrollState{0, 0, 0, 0};
    UnSelect();
    UnFocus();
    if (image)
        image->Reset();
    if (activeBackImage)
        activeBackImage->Reset();
    if (passiveBackImage)
        passiveBackImage->Reset();
}

// Does nothing unless the widget is visible and selectable.
void vuWidget::Select()
{
    if (IsSelectable())
        flags |= VU_WF_SELECTED;
}

void vuWidget::UnSelect()
{
    if (IsSelectable())
        flags &= ~VU_WF_SELECTED;
}

// Returns the flag bit itself, not 1.
unsigned short vuWidget::IsSelect()
{
    return IsSelectable() ? (flags & VU_WF_SELECTED) : 0;
}

unsigned short vuWidget::IsSelectable()
{
    return IsVisible() ? (flags & VU_WF_SELECTABLE) : 0;
}

void vuWidget::Focus()
{
    if (IsFocusable())
        flags |= VU_WF_FOCUSED;
}

void vuWidget::UnFocus()
{
    if (IsFocusable())
        flags &= ~VU_WF_FOCUSED;
}

unsigned short vuWidget::IsFocusable()
{
    return IsVisible() ? (flags & VU_WF_FOCUSABLE) : 0;
}

// Reads the raw bits, so a selected widget whose selectable flag was later cleared still counts as
// active while visible.
unsigned short vuWidget::IsActive()
{
    return IsVisible() ? (flags & (VU_WF_SELECTED | VU_WF_FOCUSED)) : 0;
}

// Only the first image present is asked, in the order content, active back, passive back.
int vuWidget::IsAnimate()
{
    if (image)
        return image->IsAnimate();
    if (activeBackImage)
        return activeBackImage->IsAnimate();
    if (passiveBackImage)
        return passiveBackImage->IsAnimate();
    return 0;
}

void vuWidget::SetTransparency(unsigned char on)
{
    vuSetFlag(flags, VU_WF_TRANSPARENT, on != 0);
}

void vuWidget::SetActiveTransparency(unsigned char on)
{
    vuSetFlag(flags, VU_WF_ACTIVE_TRANSPARENT, on != 0);
}

void vuWidget::SetFocusable(unsigned char on)
{
    vuSetFlag(flags, VU_WF_FOCUSABLE, on != 0);
}

unsigned short vuWidget::IsTransparency()
{
    unsigned short t = flags & VU_WF_TRANSPARENT;
    // With VU_WF_ACTIVE_TRANSPARENT, being active inverts the setting: a transparent widget
    // becomes opaque while active, and an opaque one transparent.
    if ((flags & VU_WF_ACTIVE_TRANSPARENT) && IsActive())
        t ^= VU_WF_TRANSPARENT;
    return t;
}

void vuWidget::SetVisible(unsigned char visible)
{
    vuSetFlag(flags, VU_WF_HIDDEN, !visible);
}

unsigned char vuWidget::IsVisible()
{
    return (flags & VU_WF_HIDDEN) ? 0 : 1;
}

void vuWidget::SetBorder(unsigned char on)
{
    vuSetFlag(flags, VU_WF_BORDER, on != 0);
}

void vuWidget::SetActiveBorder(unsigned char on)
{
    vuSetFlag(flags, VU_WF_ACTIVE_BORDER, on != 0);
}

unsigned short vuWidget::IsBorder()
{
    unsigned short b = flags & VU_WF_BORDER;
    // Same inversion for the border: VU_WF_ACTIVE_BORDER toggles the border while the widget is
    // active.
    if ((flags & VU_WF_ACTIVE_BORDER) && IsActive())
        b ^= VU_WF_BORDER;
    return b;
}

unsigned short vuWidget::GetScrollBarYWidth()
{
    // The bar reserves its 2 pixels only when scrolling is on, there is something to scroll and
    // the widget is at least 20 wide.
    return ((flags & VU_WF_SCROLL_Y) && scrollY.range > 0 && width >= kBarMinSize) ? kBarWidth : 0;
}

unsigned short vuWidget::GetScrollBarXHeight()
{
    return ((flags & VU_WF_SCROLL_X) && scrollX.range > 0 && height >= kBarMinSize) ? kBarWidth : 0;
}

void vuWidget::SetJustify(unsigned char j)
{
    vuSetJustifyBits(flags, j);
}

// Without `remaining`, returns how far the content has scrolled; with it, how far is left, or 0 at
// or past the end. With range 50 and offset 20 these give 20 and 30, and no range gives 0.
static unsigned short delta(const vuScrollState& s, unsigned char remaining)
{
    if (s.range <= 0)
        return 0;
    if (!remaining)
        return s.offset;
    return s.offset >= s.range ? 0 : static_cast<unsigned short>(s.range - s.offset);
}

unsigned short vuWidget::GetDeltaX(unsigned char remaining)
{
    return delta(scrollX, remaining);
}

unsigned short vuWidget::GetDeltaY(unsigned char remaining)
{
    return delta(scrollY, remaining);
}

int vuWidget::IsUseVirtualKeyboard()
{
    return 0;
}

void vuWidget::SetActiveColor(unsigned short front, unsigned short back)
{
    activeFront = front;
    activeBack = back;
}

void vuWidget::SetPassiveColor(unsigned short front, unsigned short back)
{
    passiveFront = front;
    passiveBack = back;
}

unsigned short vuWidget::GetFrontColor()
{
    return IsActive() ? activeFront : passiveFront;
}

unsigned short vuWidget::GetBackColor()
{
    return IsActive() ? activeBack : passiveBack;
}

unsigned short vuWidget::GetActiveFrontColor()
{
    return activeFront;
}

unsigned short vuWidget::GetActiveBackColor()
{
    return activeBack;
}

void vuWidget::SetActiveBackImage(vuImage* img)
{
    vuReplaceImage(activeBackImage, img);
}

void vuWidget::SetPassiveBackImage(vuImage* img)
{
    vuReplaceImage(passiveBackImage, img);
}

void vuWidget::SetFont(unsigned short slot)
{
    font = slot;
}

unsigned short vuWidget::GetFontIndex()
{
    return font;
}

void vuWidget::SetKeyScheme(unsigned short index)
{
    keyScheme = index;
}

unsigned short vuWidget::GetKeySchemeIndex()
{
    return keyScheme;
}

int vuWidget::Draw(vuFrameBuffer* fb)
{
    // -4 for a missing frame buffer; a hidden widget draws nothing, hint included.
    if (!fb)
        return -4;
    int result = 0;
    if (!IsVisible())
        return 0;
    vuViewPort port;
    // The port is the widget's own rectangle, clipped and offset by the parent's port.
    SetViewPort(&port);
    if (parent)
        parent->GetViewPort(&port);
    // A port clipped to nothing skips the widget's own drawing, but the hint is still tried below,
    // since it lies off the field.
    if (vuViewPort::IsExist(&port)) {
        DrawBack(fb, &port);
        result = DrawItem(fb, &port);
        unsigned short xh = GetScrollBarXHeight();
        unsigned short yw = GetScrollBarYWidth();
        if (xh) {
            // The thumb slides along the track less 17 pixels and any vertical bar. With width
            // 100, no vertical bar, offset 25 and range 50, t = 25 * 83 / 50 = 41.
            int t = scrollX.offset * (width - 17 - yw) / scrollX.range;
            short by = static_cast<short>(y + height - 3);
            fb->Line(&port, x, by, static_cast<short>(x + width - yw - 1), by, passiveFront,
                     vuFrameBuffer::LINE_DOUBLE | vuFrameBuffer::LINE_DOTTED);
            fb->Line(&port, static_cast<short>(x + t), by, static_cast<short>(x + t + kThumb), by, activeFront,
                     vuFrameBuffer::LINE_DOUBLE);
        }
        if (yw) {
            int t = scrollY.offset * (height - 17 - xh) / scrollY.range;
            short bx = static_cast<short>(x + width - 3);
            fb->Line(&port, bx, y, bx, static_cast<short>(y + height - xh - 1), passiveFront,
                     vuFrameBuffer::LINE_DOUBLE | vuFrameBuffer::LINE_DOTTED);
            fb->Line(&port, bx, static_cast<short>(y + t), bx, static_cast<short>(y + t + kThumb), activeFront,
                     vuFrameBuffer::LINE_DOUBLE);
        }
        if (IsBorder())
            fb->Border(&port, x, y, width, height, IsActive() ? activeFront : passiveFront);
    }
    // A form drawing its widgets draws the hint over all of them itself.
    if (result == 0) {
        const vuForm* form = dynamic_cast<vuForm*>(parent);
        if (!form || !form->DrawsHintsOver())
            result = DrawHint(fb, &port);
    }
    return result;
}

// The widget's port is not required to be non-empty here, as the strip is placed outside the
// field.
int vuWidget::DrawHintOver(vuFrameBuffer* fb)
{
    if (!fb)
        return -4;
    if (!IsVisible())
        return 0;
    vuViewPort port;
    SetViewPort(&port);
    if (parent)
        parent->GetViewPort(&port);
    return DrawHint(fb, &port);
}

bool vuWidget::GetSoleArea(int16_t&, int16_t&, uint16_t&, uint16_t&)
{
    return false;
}

bool vuWidget::DrawsBeside()
{
    return false;
}

// Reports the widget's rectangle as drawn, after the parent's clipping. It is false when the
// widget is hidden or clipped away.
bool vuWidget::GetScreenArea(int16_t& sx, int16_t& sy, uint16_t& sw, uint16_t& sh)
{
    if (!IsVisible())
        return false;
    vuViewPort port;
    SetViewPort(&port);
    if (parent)
        parent->GetViewPort(&port);
    if (!vuViewPort::IsExist(&port))
        return false;
    sx = port.x;
    sy = port.y;
    sw = port.width;
    sh = port.height;
    return true;
}

int vuWidget::DrawBack(vuFrameBuffer* fb, vuViewPort* port)
{
    bool active = IsActive() != 0;
    vuImage* back = active ? activeBackImage : passiveBackImage;
    unsigned short iw = back ? back->GetWidth() : 0;
    unsigned short ih = back ? back->GetHeight() : 0;
    unsigned short c = active ? activeBack : passiveBack;
    // A back image at least as large as the widget in both directions covers it, so the fill is
    // skipped; a transparent widget is never filled.
    bool covered = back && iw >= width && ih >= height;
    if (!IsTransparency() && !covered)
        fb->Fill(port, x, y, width, height, c, 0);
    if (back) {
        // The back image is tinted with the back colour and centred on the widget.
        back->SetColor(c);
        vuDrawCentred(fb, port, back, x, y, width, height);
    }
    return 0;
}

int vuWidget::DrawItem(vuFrameBuffer*, vuViewPort*)
{
    return 0;
}

int vuWidget::DrawHint(vuFrameBuffer*, vuViewPort*)
{
    return 0;
}

int vuWidget::HandleEvent(vuEvent*)
{
    return 0;
}

// ---- the screen trace ----------------------------------------------------

const char* vuWidget::TraceType() { return "other"; }

unsigned short vuWidget::TraceTextColor() { return GetPassiveFrontColor(); }

void vuWidget::TraceText(vuTraceItem&) {}

void vuWidget::TraceLayout(vuTraceItem&, int, int) {}

unsigned char vuWidget::TraceHintKey() { return 0; }

unsigned char vuWidget::TraceHintTap() { return 0; }

void vuWidget::TraceRows(std::string&, int, int) {}

void vuWidget::GetTextAreas(std::vector<Area>&) {}

// A strip is shown when TraceHintKey gives a non-zero key that has a row in the widget's key
// scheme.
bool vuWidget::TraceShowsHint(unsigned char& key)
{
    key = TraceHintKey();
    return key != 0 && vuKeyScheme::getKeyScheme(GetKeySchemeIndex(), key) != nullptr;
}

void vuWidget::TraceItems(std::string& items, const vuViewPort& client)
{
    if (!IsVisible())
        return;
    // Positions are shifted by the client area's offsets, as the form's client port places its
    // widgets.
    const int x = GetX() + client.offsetX, y = GetY() + client.offsetY;
    vuTraceItem item("widget", x, y, GetWidth(), GetHeight());
    item.Str("type", TraceType()).Str("name", GetName()).Num("fg", TraceTextColor());
    TraceText(item);
    TraceLayout(item, x, y);
    // The raw focus bit is used, without the visibility or focusable checks.
    if (GetFlags() & VU_WF_FOCUSED)
        item.Num("focus", 1);
    if (IsBorder())
        item.Num("border", 1);
    // Scroll bars are drawn inside the right and bottom edges, in the last
    // three columns or rows (Draw), whatever width they reserve.
    const int kBarEdge = 3;
    if (GetScrollBarYWidth())
        item.Num("barw", kBarEdge);
    if (GetScrollBarXHeight())
        item.Num("barh", kBarEdge);
    item.Rect("clip", client.x, client.y, client.width, client.height).AppendTo(items);

    // The multi-tap strip it shows now: where it is meant to go, before any
    // clipping, and the field it types into.
    unsigned char key;
    short hx, hy;
    unsigned short hw, hh;
    if (TraceShowsHint(key) && vuKeyHintRect(this, key, hx, hy, hw, hh)) {
        const char* row = vuKeyScheme::getKeyScheme(GetKeySchemeIndex(), key); // not empty
        vuTraceItem("hint", hx + client.offsetX, hy + client.offsetY, hw, hh)
            .Str("name", GetName())
            .Num("fg", GetPassiveFrontColor())
            .Num("bg", passiveBack)
            .Str("label", row)
            .Num("current", static_cast<long>(TraceHintTap() % strlen(row)))
            .Rect("field", x, y, GetWidth(), GetHeight())
            .Rect("clip", client.x, client.y, client.width, client.height)
            .AppendTo(items);
    }
    // Subclasses append their own rows after the widget item and its hint.
    TraceRows(items, x, y);
}
