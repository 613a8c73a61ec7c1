/*
 * Push button that draws an optional two-pixel bevel around its content and turns touch phases and
 * an accelerator key into clicks. HandleEvent selects the button on a press inside it, drops the
 * selection when the finger leaves, and calls click on a release inside or on the accelerator key.
 * click posts the button's code through vuUI::SetChar, copies slaveValue into the slave widget
 * through setWidgetValue, and answers 1, -1 or 2 for the form. The trace methods report the same
 * content area and colour that DrawItem uses.
 */
#include "vuButton.h"

#include <stdlib.h>
#include <string.h>

#include "vuColor.h"
#include "vuEvent.h"
#include "vuFrameBuffer.h"
#include "vuIPInput.h"
#include "vuImage.h"
#include "vuInput.h"
#include "vuMultiLine.h"
#include "vuMultiTap.h"
#include "vuStatic.h"
#include "vuUI.h"
#include "vuWidgetParts.h"
#include "vuTrace.h"

// Colours come from the form palette entries 6 to 9, and flags is overwritten with
// VU_WF_SELECTABLE alone.
vuButton::vuButton(short x, short y, unsigned short w, unsigned short h, const char* t, vuImage* img,
                   unsigned char c)
    : vuWidget(x, y, w, h),
      text((t && *t) ? strdup(t) : nullptr),
      code(c),
      accel(0),
      options(0),
      slave(nullptr),
      slaveValue(nullptr)
{
    flags = VU_WF_SELECTABLE;
    font = 1;
    passiveFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 6));
    passiveBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 7));
    activeFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 8));
    activeBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 9));
    image = img;
}

// The slave is not deleted here.
vuButton::~vuButton()
{
    free(text);
    free(slaveValue);
}

_VU_TypeObject vuButton::GetType() const
{
    return VU_TYPE_BUTTON;
}

int vuButton::DrawItem(vuFrameBuffer* fb, vuViewPort* port)
{
    if (!fb)
        return -4;
    // Being selected is what draws the button as pressed; a back image for the current state
    // replaces the bevel.
    bool pressed = IsSelect() != 0;
    vuImage* back = pressed ? activeBackImage : passiveBackImage;
    if (!(options & VU_BO_NO_BEVEL) && !back) {
        unsigned short e = pressed ? activeFront : passiveFront;
        // r and b are the last column and row: x 10 with width 40 gives r 49.
        short r = static_cast<short>(x + width - 1), b = static_cast<short>(y + height - 1);
        // Top and left, two pixels each.
        fb->Line(port, x, y, r, y, e, 0);
        fb->Line(port, static_cast<short>(x + 1), static_cast<short>(y + 1), static_cast<short>(r - 1),
                 static_cast<short>(y + 1), e, 0);
        fb->Line(port, x, y, x, b, e, 0);
        fb->Line(port, static_cast<short>(x + 1), static_cast<short>(y + 1), static_cast<short>(x + 1),
                 static_cast<short>(b - 1), e, 0);
        // Released, the bottom-right gets only a one-pixel diagonal; pressed, the bottom and right
        // edges are drawn two pixels deep as well, in the same colour.
        if (!pressed) {
            fb->Line(port, r, b, static_cast<short>(r - 1), static_cast<short>(b - 1), e, 0);
        } else {
            fb->Line(port, x, b, r, b, e, 0);
            fb->Line(port, static_cast<short>(x + 1), static_cast<short>(b - 1), static_cast<short>(r - 1),
                     static_cast<short>(b - 1), e, 0);
            fb->Line(port, r, y, r, b, e, 0);
            fb->Line(port, static_cast<short>(r - 1), y, static_cast<short>(r - 1), static_cast<short>(b - 1), e, 0);
        }
        // The inner border sits two pixels in and needs more than 4 pixels each way to exist.
        if (width > 4 && height > 4)
            fb->Border(port, static_cast<short>(x + 2), static_cast<short>(y + 2), width - 4, height - 4,
                       passiveFront);
    }
    // The content box is inset by 2 on every side whether or not the bevel was drawn, and its
    // colour follows the pressed state.
    return vuDrawContent(fb, port, static_cast<short>(x + 2), static_cast<short>(y + 2),
                         static_cast<short>(width - 4), static_cast<short>(height - 4), flags, font, text, image,
                         pressed ? activeFront : passiveFront);
}

int vuButton::click(vuEvent* e, bool touch)
{
    // Only a touch click drops the selection; an accelerator click leaves it as it was.
    if (touch)
        UnSelect();
    // 2 means handled without closing; 13 gives 1 (OK) and 27 gives -1 (cancel) unless
    // VU_BO_NO_CLOSE is set.
    int result = 2;
    if (!(options & VU_BO_NO_CLOSE)) {
        if (code == 13)
            result = 1;
        else if (code == 27)
            result = -1;
    }
    // The code is posted in every case, closing or not.
    vuUI::SetChar(code);
    setWidgetValue();
    // vuForm checks this flag before its next and previous keys and its close codes.
    e->handled = 1;
    return result;
}

int vuButton::HandleEvent(vuEvent* e)
{
    // A button that is not selectable takes no part in events and answers 0.
    if (!e || !IsSelectable())
        return 0;
    int result = 0;
    bool was = IsSelect() != 0;
    short px, py;
    // A point counts as inside only for an event that has a phase.
    bool inside = hitTest(e, px, py) && e->phase != VU_PHASE_NONE;
    switch (e->phase) {
    case VU_PHASE_DOWN:
        // An event already taken by another widget does not press this button.
        if (inside && !e->handled) {
            Select();
            result = 2;
            e->handled = 1;
        }
        break;
    case VU_PHASE_MOVE:
        // Sliding back onto the button presses it again; leaving it unselects it without marking
        // the event handled.
        if (inside && !was && !e->handled) {
            Select();
            result = 2;
            e->handled = 1;
        } else if (!inside && was) {
            // The finger left the button: the press is dropped.
            UnSelect();
            result = 2;
        }
        break;
    case VU_PHASE_UP:
        // A release inside clicks; a release elsewhere only drops a press that was showing.
        if (inside && !e->handled) {
            result = click(e, true);
        } else if (was) {
            UnSelect();
            result = 2;
        }
        break;
    default:
        break;
    }
    // The key is tried after the phases, and a touch click has already set handled, so one event
    // clicks at most once; accel 0 never matches because of the first test.
    if (accel && !e->handled && e->key == static_cast<unsigned char>(accel))
        result = click(e, false);
    return result;
}

void vuButton::setWidgetValue()
{
    // Without both a slave and a value nothing is copied.
    if (!slave || !slaveValue)
        return;
    // Widgets of other kinds are left untouched.
    switch (slave->GetType()) {
    case VU_TYPE_STATIC:
        static_cast<vuStatic*>(slave)->SetText(slaveValue);
        break;
    case VU_TYPE_MULTI_LINE:
        static_cast<vuMultiLine*>(slave)->SetValue(slaveValue);
        break;
    case VU_TYPE_INPUT:
    case VU_TYPE_PATTERN_INPUT:
        static_cast<vuInput*>(slave)->SetValue(slaveValue);
        break;
    case VU_TYPE_IP_INPUT:
        static_cast<vuIPInput*>(slave)->SetIPtext(slaveValue);
        break;
    default:
        break;
    }
}

unsigned short vuButton::SetOption(unsigned short bits)
{
    options |= bits;
    // The whole option set after the change is returned.
    return options;
}

unsigned short vuButton::ClearOption(unsigned short bits)
{
    options &= ~bits;
    return options;
}

void vuButton::SetAccelCode(char c)
{
    accel = c;
}

void vuButton::SetSlaveWidget(vuWidget* w)
{
    slave = w;
}

void vuButton::SetSlaveValue(const char* value)
{
    // Null leaves no slave value, so setWidgetValue then does nothing.
    vuReplaceText(slaveValue, value);
}

void vuButton::SetText(const char* t)
{
    vuReplaceText(text, t);
}

void vuButton::SetImage(vuImage* img)
{
    vuReplaceImage(image, img);
}

// ---- the screen trace ----------------------------------------------------

const char* vuButton::TraceType() { return "button"; }

// The colour follows the selection, as the pressed state does in DrawItem.
unsigned short vuButton::TraceTextColor() { return IsSelect() ? GetActiveFrontColor() : GetPassiveFrontColor(); }

void vuButton::TraceText(vuTraceItem& item) { item.Label(GetText(), GetFontIndex()); }

// Inside the bevel, as DrawItem lays the content out.
void vuButton::TraceLayout(vuTraceItem& item, int x, int y)
{
    // The same two-pixel inset DrawItem gives vuDrawContent.
    vuTraceContent(item, x + 2, y + 2, GetWidth() - 4, GetHeight() - 4, GetFlags(), GetFontIndex(), GetText(), image);
}

// The whole text counts as one area.
void vuButton::GetTextAreas(std::vector<Area>& out) { vuWholeTextArea(this, GetText(), out); }
