/*
 * Implements an editable entry field for text or numbers. The value sits in a zeroed buffer of
 * maxLen characters with a cursor index into it. A number with radix above zero keeps radix
 * fraction digits at its end, and initValue, SetValue and delFromValue keep it at radix + 1 digits
 * or more. HandleEvent turns touches, keys and virtual-keyboard characters into the editing steps,
 * while pendingKey, tapCount and pendingTick carry a multi-tap letter from event to event until
 * endKeyScheme closes it; user functions, when set, replace the add, exchange, delete and end
 * steps. DrawItem lays the integer part and the fraction out in two fonts, scrolls them so the
 * cursor stays in view and underlines the cursor's cell.
 */
#include "vuInput.h"

#include <stdlib.h>
#include <string.h>

#include "osal.h"
#include "vuColor.h"
#include "vuEvent.h"
#include "vuFont.h"
#include "vuForm.h"
#include "vuFrameBuffer.h"
#include "vuImage.h"
#include "vuKeyScheme.h"
#include "vuMemIcon.h"
#include "vuMultiTap.h"
#include "vuTouchPad.h"
#include "vuUI.h"
#include "vuViewContainerObject.h"
#include "vuViewPort.h"
#include "vuVirtualKeyboard.h"
#include "vuWidgetParts.h"
#include "vuTrace.h"

namespace {

// Length used when the constructor is given 0.
const unsigned short kDefaultMaxLen = 32;
// Keys with a fixed meaning in HandleEvent; kEnter is also the key-scheme symbol cycleLetter never
// writes, and the virtual-keyboard character that becomes the form's next code.
const unsigned char kDelete = 8;
const unsigned char kClear = 14;
const unsigned char kEnter = 13;

}

vuInput::vuInput(short x_, short y_, unsigned short w, unsigned short h, unsigned short len, unsigned short opts)
    : vuWidget(x_, y_, w, h),
      options(opts),
      maxLen(len ? len : kDefaultMaxLen),
      radix(0),
      fractionFont(1),
      cursor(0),
      cursorLineShift(0),
      hexShift(0),
      firstKeyArmed(0),
      pendingKey(0),
      tapCount(0),
      pendingTick(0),
      hideSymbol('*'),
      minusSymbol('-'),
      hexCode(0),
      pointCode(0),
      signCode(0),
      nextCode(0),
      text(nullptr),
      dotMark(nullptr),
      addFunc(nullptr),
      exchFunc(nullptr),
      delFunc(nullptr),
      endFunc(nullptr)
{
    flags = VU_WF_FOCUSABLE;
    passiveFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 10));
    passiveBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 11));
    activeFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 12));
    activeBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 13));
    font = 1;
    // A one-character field replaces its character instead of refusing a second one.
    if (maxLen == 1)
        options |= VU_IN_OVERWRITE;
    // maxLen characters, the terminator and one spare byte, all zero so the value starts empty.
    text = static_cast<char*>(calloc(maxLen + 2u, 1));
    vuInput::initValue();
    vuInput::initControlCodes();
}

vuInput::~vuInput()
{
    vuReplaceImage(dotMark, nullptr);
    free(text);
    text = nullptr;
}

_VU_TypeObject vuInput::GetType() const
{
    return VU_TYPE_INPUT;
}

unsigned short vuInput::length() const
{
    return text ? static_cast<unsigned short>(strlen(text)) : 0;
}

unsigned short vuInput::signLen() const
{
    return (text && text[0] && text[0] == minusSymbol) ? 1 : 0;
}

// ---- setters and getters ------------------------------------------------------

void vuInput::initControlCodes()
{
    if (vuIsD200Keypad())
        return; // no hex, point, sign or next key on this keypad
    // The same code serves as point and hex key, and another as sign and next key; which one acts
    // depends on the field's options in HandleEvent.
    SetControlCodes(102, 102, 69, 69);
}

void vuInput::SetControlCodes(unsigned char point, unsigned char hex, unsigned char sign, unsigned char next)
{
    pointCode = point;
    hexCode = hex;
    signCode = sign;
    nextCode = next;
}

void vuInput::SetMaxLen(unsigned short len)
{
    // A zero length or a failed allocation leaves buffer, length and value as they were; otherwise
    // the old value is dropped.
    if (!len)
        return;
    char* fresh = static_cast<char*>(calloc(len + 2u, 1));
    if (!fresh)
        return;
    free(text);
    text = fresh;
    maxLen = len;
    // The value always holds radix + 1 digits: keep them inside the buffer.
    if (radix >= maxLen)
        radix = static_cast<unsigned short>(maxLen - 1);
    initValue();
}

unsigned short vuInput::GetMaxLen()
{
    return maxLen;
}

unsigned short vuInput::GetRadix()
{
    return radix;
}

void vuInput::SetRadix(unsigned short r)
{
    // A radix that does not fit, or one on a text field, becomes 0 without resetting the value.
    if (numeric() && r < maxLen) {
        radix = r;
        initValue();
    } else {
        radix = 0;
    }
}

unsigned short vuInput::GetCurPos()
{
    return cursor;
}

void vuInput::SetCurPos(unsigned short pos)
{
    // The cursor goes no further than the text's end and no further than the last place, e.g.
    // maxLen 5, text "abcde", pos 9: limit 5 is cut to 4.
    unsigned short limit = length();
    unsigned short last = static_cast<unsigned short>(maxLen - 1);
    // A pattern field's cursor may stand after its last place.
    if (GetType() == VU_TYPE_PATTERN_INPUT)
        last = maxLen;
    if (limit > last)
        limit = last;
    cursor = pos < limit ? pos : limit;
}

void vuInput::SetFont(unsigned short slot)
{
    font = slot;
    fractionFont = slot;
}

void vuInput::SetFonts(unsigned short main, unsigned short fraction)
{
    font = main;
    fractionFont = fraction;
}

void vuInput::SetCursorLineShift(short shift)
{
    cursorLineShift = shift;
}

void vuInput::SetHideSymbol(char ch)
{
    hideSymbol = ch;
}

char vuInput::GetHideSymbol()
{
    return hideSymbol;
}

void vuInput::SetMinusSymbol(char ch)
{
    // Zero is refused: as the first character it would end the string.
    if (ch)
        minusSymbol = ch;
}

char vuInput::GetMinusSymbol()
{
    return minusSymbol;
}

void vuInput::SetDotMark(vuImage* image)
{
    vuReplaceImage(dotMark, image);
}

void vuInput::SetUserFunc(AddFunc add, ExchFunc exch, DelFunc del, EndFunc end)
{
    addFunc = add;
    exchFunc = exch;
    delFunc = del;
    endFunc = end;
}

const char* vuInput::GetValue()
{
    if (!text)
        return "";
    // An empty plain number reads as "0", the same digit DrawItem shows for it.
    if (GetType() == VU_TYPE_INPUT && numeric() && !radix && !text[0] && !(options & VU_IN_HEX) && !mayStayEmpty())
        return "0";
    return text;
}

void vuInput::SetValue(const char* value)
{
    if (!text)
        return;
    if (!value || !*value) {
        initValue();
        return;
    }
    // Copy first: the value may be our own buffer.
    size_t n = strlen(value);
    // Longer values are cut to maxLen characters.
    if (n > maxLen)
        n = maxLen;
    memmove(text, value, n);
    // Nothing of a longer value before stays behind the new end (a pattern
    // field keeps its places zeroed up to its length).
    memset(text + n, 0, maxLen + 2u - n);
    _VU_TypeObject kind = GetType();
    if (kind == VU_TYPE_INPUT) {
        if (numeric()) {
            // Leading zeros until there is an integer digit before the fraction, e.g. radix 2 and
            // "5" become "005".
            while (length() <= radix) {
                unsigned short len = length();
                memmove(text + 1, text, len + 1u);
                text[0] = '0';
            }
            unsigned short len = length();
            // A right-aligned number puts the cursor on its last digit; otherwise on the last
            // integer digit, len - radix - 1, which is 0 for "005".
            if (options & VU_IN_RIGHT)
                cursor = len ? static_cast<unsigned short>(len - 1) : 0;
            else
                cursor = static_cast<unsigned short>(len - radix - 1);
        } else {
            unsigned short len = length();
            // A full text field keeps the cursor on its last place instead of after it.
            cursor = len < maxLen ? len : static_cast<unsigned short>(maxLen - 1);
        }
    } else if (kind == VU_TYPE_PATTERN_INPUT) {
        cursor = length();
    }
}

void vuInput::Reset()
{
    vuWidget::Reset();
    pendingKey = 0;
    tapCount = 0;
    pendingTick = 0;
    // Arms VU_IN_FIRST_CLEARS: the next added character first wipes the value.
    firstKeyArmed = 1;
    initValue();
}

int vuInput::IsAnimate()
{
    // Blinking needs redraws, since DrawItem shows the cursor only in every other half second.
    if (options & VU_IN_BLINK)
        return 1;
    return vuWidget::IsAnimate();
}

int vuInput::IsUseVirtualKeyboard()
{
    return (vuTouchPad::IsPresent() && !numeric()) ? 1 : 0;
}

// ---- editing steps ----------------------------------------------------------------

void vuInput::initValue()
{
    if (!text)
        return;
    cursor = 0;
    hexShift = 0;
    text[0] = 0;
    // A number gets radix + 1 zeros, capped at maxLen, unless it is an integer allowed to stay
    // empty; radix 2 gives "000", with the cursor on the last zero when right-aligned.
    if (numeric() && !(radix == 0 && mayStayEmpty())) {
        unsigned short zeros = static_cast<unsigned short>(radix + 1);
        if (zeros > maxLen)
            zeros = maxLen;
        memset(text, '0', zeros);
        text[zeros] = 0;
        if (options & VU_IN_RIGHT)
            cursor = static_cast<unsigned short>(zeros - 1);
    }
}

unsigned char vuInput::addToValue(unsigned char ch)
{
    if (!text)
        return 0;
    // The first key after Reset clears the value; a cursor in the fraction keeps its distance from
    // the end, e.g. "12345", radix 2, cursor 4: k 1, and "000" puts the cursor on 2.
    if ((options & VU_IN_FIRST_CLEARS) && firstKeyArmed) {
        unsigned short n = length();
        unsigned short k = 0;
        if (numeric() && !(options & VU_IN_RIGHT) && radix && cursor + radix >= n)
            k = static_cast<unsigned short>(n - cursor);
        initValue();
        firstKeyArmed = 0;
        if (k) {
            unsigned short len = length();
            cursor = k <= len ? static_cast<unsigned short>(len - k) : 0;
        }
    }
    if (addFunc)
        return addFunc(reinterpret_cast<intptr_t>(this), ch);

    unsigned short n = length();
    // The cursor is on one of the last radix places; these digits are overwritten, so a full field
    // still takes them.
    bool inFraction = numeric() && !(options & VU_IN_RIGHT) && radix && cursor + radix >= n;
    if (n >= maxLen && !(options & VU_IN_OVERWRITE) && !inFraction)
        return 0;

    // Text and one-character fields insert at the cursor without moving it: the letter stays there
    // for multi-tap changes until endKeyScheme steps on. A full field in overwrite mode replaces
    // the character instead.
    if (!numeric() || maxLen == 1) {
        if (cursor > n)
            cursor = n;
        if (cursor >= maxLen)
            cursor = static_cast<unsigned short>(maxLen - 1);
        if (n < maxLen)
            memmove(text + cursor + 1, text + cursor, n - cursor + 1u);
        else if (cursor == n)
            text[cursor + 1] = 0;
        text[cursor] = static_cast<char>(ch);
        return ch;
    }

    unsigned short s = signLen();
    // A leading zero is refused unless VU_IN_ZEROS is set.
    if (ch == '0' && !(options & VU_IN_ZEROS) && cursor == 0 && (text[s] == '0' || text[s] == 0))
        return 0;

    // Integers and right-aligned numbers insert after the cursor, which rests on the last typed
    // digit, then drop one surplus leading zero. Right-aligned, radix 2: "000", cursor 2, key '7'
    // gives "0007", then "007" with the cursor on 2, shifting digits left like a calculator.
    if (radix == 0 || (options & VU_IN_RIGHT)) {
        if (n >= maxLen)
            return 0;
        if (n == 0) {
            cursor = 0;
            text[0] = static_cast<char>(ch);
            text[1] = 0;
        } else {
            if (cursor >= n)
                cursor = static_cast<unsigned short>(n - 1);
            memmove(text + cursor + 2, text + cursor + 1, n - cursor);
            ++cursor;
            text[cursor] = static_cast<char>(ch);
        }
        if (!(radix == 0 && (options & VU_IN_ZEROS))) {
            s = signLen();
            unsigned short digits = static_cast<unsigned short>(length() - s);
            if (text[s] == '0' && digits > radix + 1) {
                memmove(text + s, text + s + 1, digits);
                if (cursor)
                    --cursor;
            }
        }
        return ch;
    }

    // In the fraction the digit overwrites its place and the cursor moves right, stopping on the
    // last place.
    if (inFraction) {
        if (cursor >= n)
            cursor = static_cast<unsigned short>(n - 1);
        text[cursor] = static_cast<char>(ch);
        if (cursor + 1 < n)
            ++cursor;
        return ch;
    }

    if (n >= maxLen)
        return 0;
    // A lone integer zero is replaced by the first digit: "000" with radix 2 and key '4' becomes
    // "400" rather than "4000".
    if (cursor <= s && text[s] == '0' && n == radix + 1 + s) {
        cursor = s;
        text[s] = static_cast<char>(ch);
        return ch;
    }
    memmove(text + cursor + 2, text + cursor + 1, n - cursor);
    ++cursor;
    text[cursor] = static_cast<char>(ch);
    return ch;
}

void vuInput::exchInValue(unsigned char ch)
{
    if (!text)
        return;
    if (exchFunc) {
        exchFunc(reinterpret_cast<intptr_t>(this), ch);
        return;
    }
    // Changes the character under the cursor for a multi-tap cycle; a cursor after the text
    // changes nothing.
    if (cursor < length())
        text[cursor] = static_cast<char>(ch);
}

void vuInput::delFromValue()
{
    if (!text)
        return;
    if (delFunc) {
        delFunc(reinterpret_cast<intptr_t>(this));
        return;
    }
    unsigned short n = length();
    if (!numeric()) {
        if (!n)
            return;
        // Text: removes the character at the cursor, or the last one when the cursor is after the
        // text, and steps back unless the field was full.
        unsigned short at = cursor < n ? cursor : static_cast<unsigned short>(n - 1);
        memmove(text + at, text + at + 1, n - at);
        if (cursor && n < maxLen)
            --cursor;
        return;
    }
    unsigned short s = signLen();
    // Integers and right-aligned numbers remove the digit at the cursor, then restore a leading
    // zero once only radix digits are left. Right-aligned, radix 2: "007", cursor 2 becomes "00",
    // then "000" with the cursor back on 2.
    if (radix == 0 || (options & VU_IN_RIGHT)) {
        if (n) {
            unsigned short at = cursor < n ? cursor : static_cast<unsigned short>(n - 1);
            memmove(text + at, text + at + 1, n - at);
            cursor = at ? static_cast<unsigned short>(at - 1) : 0;
        }
        s = signLen();
        unsigned short digits = static_cast<unsigned short>(length() - s);
        if (digits <= radix) {
            if (radix == 0 && mayStayEmpty()) {
                text[0] = 0;
                cursor = 0;
            } else {
                memmove(text + s + 1, text + s, digits + 1u);
                text[s] = '0';
                if (radix)
                    ++cursor;
            }
        }
        return;
    }
    if (n == 0)
        return;
    // In the fraction a delete zeroes the digit and moves the cursor left, so the fraction keeps
    // its length.
    if (cursor + radix >= n) {
        if (cursor >= n)
            cursor = static_cast<unsigned short>(n - 1);
        text[cursor] = '0';
        if (cursor)
            --cursor;
        return;
    }
    // A single integer digit is zeroed, not removed, so the integer part never disappears.
    if (n - radix - s <= 1) {
        text[s] = '0';
        return;
    }
    if (cursor < s)
        return; // the cursor on the minus symbol removes no digit
    memmove(text + cursor, text + cursor + 1, n - cursor);
    if (cursor)
        --cursor;
}

void vuInput::endKeyScheme()
{
    if (!text)
        return;
    // Closes a pending letter or digit: the user end step runs, or a text cursor moves to the next
    // place, never past maxLen - 1.
    if (pendingKey) {
        if (endFunc)
            endFunc(reinterpret_cast<intptr_t>(this));
        else if (!numeric() && cursor + 1 < maxLen)
            ++cursor;
    }
    pendingKey = 0;
    pendingTick = 0;
}

void vuInput::changeSign()
{
    if (!text)
        return;
    unsigned short n = length();
    // Removes a leading minus symbol, or adds one when the value is not empty and there is room,
    // moving the cursor with the digits.
    if (n && text[0] == minusSymbol) {
        memmove(text, text + 1, n);
        if (cursor)
            --cursor;
    } else if (n && n < maxLen) {
        memmove(text + 1, text, n + 1u);
        text[0] = minusSymbol;
        ++cursor;
    }
}

// ---- events ---------------------------------------------------------------------

unsigned short vuInput::rowLength(unsigned char key)
{
    // Number of symbols on the key's row of the scheme; 0 when the key has none. One symbol means
    // there is nothing to cycle.
    const char* row = vuKeyScheme::getKeyScheme(keyScheme, key);
    return row ? static_cast<unsigned short>(strlen(row)) : 0;
}

void vuInput::cycleLetter(unsigned char key)
{
    // tapCount picks the next symbol of the row; the kEnter symbol is skipped in writing, but the
    // tap still counts and the timer restarts.
    ++tapCount;
    unsigned char letter = static_cast<unsigned char>(vuKeyScheme::getKeySymbol(keyScheme, key, tapCount));
    if (letter != kEnter)
        exchInValue(letter);
    pendingTick = OsGetTickCount();
}

void vuInput::touchPart(vuEvent* e, int& result, bool keyboard)
{
    short px, py;
    // Only a release on the field acts, and only once per event. An inactive field answers 3; an
    // active text field opens the virtual keyboard when one is found and idle. Any pending letter
    // is closed.
    if (e->handled || e->phase == VU_PHASE_NONE || !hitTest(e, px, py))
        return;
    if (e->phase != VU_PHASE_UP)
        return;
    if (!IsActive()) {
        result = 3;
    } else if (!keyboard) {
        return;
    } else {
        vuVirtualKeyboard* kb = vuFindVirtualKeyboard(parent);
        if (kb && IsUseVirtualKeyboard() && !kb->IsActive()) {
            kb->Activate(this);
            result = 2;
        }
    }
    e->handled = 1;
    hexShift = 0;
    endKeyScheme();
}

int vuInput::HandleEvent(vuEvent* e)
{
    if (!e || !IsFocusable())
        return 0;
    int result = 0;
    touchPart(e, result, true);
    // Without activation only the touch's result counts; keys go to no field but the active one.
    if (!IsActive())
        return result;

    unsigned char k = e->key;
    uint32_t now = OsGetTickCount();
    if (k == kDelete) {
        endKeyScheme();
        delFromValue();
        e->handled = 1;
        hexShift = 0;
        result = 2;
    } else if (k == kClear) {
        endKeyScheme();
        initValue();
        e->handled = 1;
        hexShift = 0;
        result = 2;
    } else if (k >= '0' && k <= '9' && numeric()) {
        endKeyScheme();
        unsigned char ch = k;
        // Under hex shift, keys '1' to '6' become 'A' to 'F' (ASCII '1' + 16 is 'A').
        if (hexShift && k >= '1' && k <= '6')
            ch = static_cast<unsigned char>(k + 16);
        pendingKey = addToValue(ch);
        hexShift = 0;
        pendingTick = now;
        // A hidden digit stays pending, so DrawItem shows it in clear until the multi-tap time
        // ends; otherwise it is closed at once.
        if (!(options & VU_IN_HIDDEN))
            endKeyScheme();
        e->handled = 1;
        result = 2;
    } else if (k >= '0' && k <= '9') {
        // Without a next code, the same key pressed again within the multi-tap time cycles the
        // letter; any other key closes it and starts a new letter from the row's first symbol.
        if (k == pendingKey && nextCode == 0 && vuMultiTapOpen(pendingTick, OsGetTickCount()) &&
            rowLength(k) > 1) {
            cycleLetter(k);
        } else if (k != nextCode) {
            unsigned char letter = static_cast<unsigned char>(vuKeyScheme::getKeySymbol(keyScheme, k, 0));
            endKeyScheme();
            tapCount = 0;
            if (letter && addToValue(letter)) {
                pendingKey = k;
                pendingTick = now;
            }
        }
        e->handled = 1;
        result = 2;
    } else if (k && k != nextCode) {
        if (pendingKey)
            result = 2;
        endKeyScheme();
        // The hex key itself toggles the shift below: it must not clear it
        // first, or a second press could never take the shift back.
        if (!(numeric() && (options & VU_IN_HEX) && k == hexCode))
            hexShift = 0;
    } else if (e->vkChar) {
        endKeyScheme();
        hexShift = 0;
        // The character is this field's: it must not also act as a close
        // code of the form.
        e->handled = 1;
        // Enter from the virtual keyboard is passed on as the form's next code, when it has one,
        // instead of being typed.
        if (e->vkChar == kEnter) {
            vuForm* form = dynamic_cast<vuForm*>(parent);
            unsigned char next = form ? form->GetControlCodeNext() : 0;
            if (next)
                vuUI::SetChar(next);
        } else if (addToValue(e->vkChar)) {
            pendingKey = e->vkChar;
            endKeyScheme();
            result = 2;
        }
    }

    if (!e->handled && k) {
        if (numeric() && (options & VU_IN_HEX) && k == hexCode) {
            hexShift = hexShift ? 0 : 1;
            pendingTick = 0;
            e->handled = 1;
            result = 2;
        } else if (numeric() && !(options & VU_IN_RIGHT) && k == pointCode) {
            if (radix) {
                unsigned short d = static_cast<unsigned short>(length() - radix);
                cursor = cursor < d ? d : static_cast<unsigned short>(d ? d - 1 : 0);
            }
            hexShift = 0;
            pendingTick = 0;
            e->handled = 1;
            result = 2;
        } else if (numeric() && (options & VU_IN_SIGN) && k == signCode) {
            changeSign();
            hexShift = 0;
            pendingTick = 0;
            e->handled = 1;
            result = 2;
        } else if (!numeric() && pendingKey && k == nextCode) {
            if (rowLength(pendingKey) > 1) {
                cycleLetter(pendingKey);
                result = 2;
            }
        }
    }

    // Any unhandled event after the multi-tap time closes the pending letter and asks for a
    // redraw.
    if (!e->handled && nextCode == 0 && pendingTick && !vuMultiTapOpen(pendingTick, OsGetTickCount())) {
        if (pendingKey)
            endKeyScheme();
        pendingTick = 0;
        result = 2;
    }
    return result;
}

// ---- drawing ---------------------------------------------------------------------

int vuInput::DrawItem(vuFrameBuffer* fb, vuViewPort* port)
{
    if (!fb || !text)
        return 0;
    vuFont* F = fb->GetFont(font);
    // The fraction uses its own font; without a radix both are the main font.
    vuFont* G = radix ? fb->GetFont(fractionFont) : F;
    if (!F || !G)
        return 0;
    bool active = IsActive() != 0;
    unsigned short colour = active ? activeFront : passiveFront;
    int fw = F->GetWidth(), gw = G->GetWidth();
    int fh = F->GetHeight(), gh = G->GetHeight();
    int U = width - 4;
    int n = length();
    int r = radix <= n ? radix : n;
    int I = n - r + (cursor >= n ? 1 : 0);
    int gap = r ? (fw < 12 ? 2 : 4) : 0;
    int T = I * fw + (r ? gap + r * gw : 0);
    bool curInFraction = r && cursor + r >= n && cursor < n;
    int X = curInFraction ? I * fw + gap + (cursor + r - n) * gw : cursor * fw;
    int W = curInFraction ? gw : fw;

    // The clip port starts as the inner strip and goes through the parent's GetViewPort; nothing
    // is drawn when the port does not exist.
    vuViewPort area{static_cast<int16_t>(x + 2), y, static_cast<uint16_t>(U > 0 ? U : 0), height, 0, 0};
    if (parent)
        parent->GetViewPort(&area);
    if (!vuViewPort::IsExist(&area))
        return 0;

    int o = 0, s = 0;
    // Text that fits is placed by the justify flags (centred by default); wider text is scrolled
    // by s. U 30 with the example above: X + W = 32 exceeds 30, so s is 2.
    if (T <= U) {
        if (flags & VU_WF_JUSTIFY_RIGHT)
            o = U - T;
        else if (!(flags & VU_WF_JUSTIFY_LEFT))
            o = (U - T) / 2;
    } else {
        // The cursor's cell ends at the right edge, or the text's end is
        // shown as far as that keeps the cursor in view.
        s = X + W > U ? X + W - U : (T - U < X ? T - U : X);
    }
    // Top offset of a font of height h; a negative value means the font is taller than the field,
    // and that part is skipped from the glyph tops while the top is held at 0.
    auto vplace = [this](int h) {
        if (flags & VU_WF_JUSTIFY_BOTTOM)
            return static_cast<int>(height) - h - 2;
        if (flags & VU_WF_JUSTIFY_TOP)
            return 0;
        return (static_cast<int>(height) - h - 2) / 2;
    };
    int vF = vplace(fh), vG = vplace(gh);
    int tF = vF > 0 ? vF : 0, tG = vG > 0 ? vG : 0;

    if (n > 0) {
        char* shown = text;
        char* copy = nullptr;
        // A hidden value is drawn as hide symbols, with the character under the cursor in clear
        // while its multi-tap time runs.
        if (options & VU_IN_HIDDEN) {
            copy = static_cast<char*>(malloc(n + 1u));
            if (!copy)
                return 0;
            memset(copy, hideSymbol, n);
            copy[n] = 0;
            if (cursor < n && pendingTick && vuMultiTapOpen(pendingTick, OsGetTickCount()))
                copy[cursor] = text[cursor];
            shown = copy;
        }
        int boxW = U - o;
        if (boxW > 0 && n - r > 0)
            F->DrawString(fb, &area, shown, static_cast<unsigned short>(n - r), static_cast<unsigned short>(s),
                          static_cast<unsigned short>(vF < 0 ? -vF : 0), static_cast<short>(x + o + 2),
                          static_cast<short>(y + tF + 1), static_cast<unsigned short>(boxW),
                          static_cast<unsigned short>(height - tF), colour);
        if (r) {
            // The fraction starts after the integer cells and the gap, shifted by the same scroll.
            int fx = x + o + gap + I * fw - s + 2;
            G->DrawString(fb, &area, shown + n - r, static_cast<unsigned short>(r), 0,
                          static_cast<unsigned short>(vG < 0 ? -vG : 0), static_cast<short>(fx),
                          static_cast<short>(y + tG + 1), static_cast<unsigned short>(r * gw),
                          static_cast<unsigned short>(height - tG), colour);
        }
        free(copy);
    } else if (numeric() && !radix && !(options & VU_IN_HEX) && !mayStayEmpty()) {
        F->DrawString(fb, &area, "0", 1, 0, static_cast<unsigned short>(vF < 0 ? -vF : 0),
                      static_cast<short>(x + o + 2), static_cast<short>(y + tF + 1),
                      static_cast<unsigned short>(U - o > 0 ? U - o : 0), static_cast<unsigned short>(height - tF),
                      colour);
    }

    if (numeric() && radix) {
        // The decimal dot sits in the gap after the integer part, near the bottom of the main
        // font; a set dot image is drawn, else the built-in dot icon, both in the text colour.
        short px = static_cast<short>(x + o + I * fw - s + 2);
        short py = static_cast<short>(y + tF + fh + 1);
        if (dotMark) {
            dotMark->SetColor(colour);
            dotMark->Draw(fb, port, 0, 0, static_cast<short>(px + 1), static_cast<short>(py - 3),
                          dotMark->GetWidth(), dotMark->GetHeight());
        } else {
            vuMemIcon::DrawIcon(fb, port, 0, 0, static_cast<short>(px + 1), static_cast<short>(py - 3),
                                vuMemIcon::GetWidth(VU_MEMICON_DOT), vuMemIcon::GetHeight(VU_MEMICON_DOT),
                                VU_MEMICON_DOT, colour);
        }
    }

    // The cursor is an underline of its cell in the passive front colour, shown when active; with
    // blinking, only in even half-second periods.
    if (active && (!(options & VU_IN_BLINK) || ((OsGetTickCount() / 500) % 2) == 0)) {
        int ch = curInFraction ? gh : fh;
        int ct = curInFraction ? tG : tF;
        short cx = static_cast<short>(x + o + X - s + 2);
        short cy = static_cast<short>(y + cursorLineShift + ch + ct + 1);
        fb->Line(&area, cx, cy, static_cast<short>(cx + W - 1), cy, passiveFront, 0);
    }

    // Cut marks flag text scrolled out on the left (s > 0) or still beyond the right edge.
    drawCutMarks(fb, port, s > 0, T - s > U, y + tF + 1, fh, colour);
    return 0;
}

void vuInput::drawCutMarks(vuFrameBuffer* fb, vuViewPort* port, bool before, bool after, int top, int h,
                           unsigned short colour)
{
    // Vertical lines one pixel inside the field's left and right edges, over the text's height.
    const short t = static_cast<short>(top), b = static_cast<short>(top + h);
    if (before)
        fb->Line(port, static_cast<short>(x + 1), t, static_cast<short>(x + 1), b, colour, 0);
    if (after)
        fb->Line(port, static_cast<short>(x + width - 2), t, static_cast<short>(x + width - 2), b, colour, 0);
}

bool vuInput::DrawsBeside()
{
    // A focused field with VU_IN_HINT also draws its key hint strip outside its own area.
    return (options & VU_IN_HINT) && (flags & VU_WF_FOCUSED);
}

bool vuInput::GetSoleArea(int16_t& sx, int16_t& sy, uint16_t& sw, uint16_t& sh)
{
    // The field cannot be redrawn alone in an animation step when it draws beside itself, is
    // transparent or has a background image; the form then redraws everything.
    if (DrawsBeside() || IsTransparency() || activeBackImage || passiveBackImage)
        return false;
    return GetScreenArea(sx, sy, sw, sh);
}

int vuInput::DrawHint(vuFrameBuffer* fb, vuViewPort*)
{
    // The strip shows the pending key's row and the current tap, only while focused.
    if ((options & VU_IN_HINT) && (flags & VU_WF_FOCUSED))
        vuDrawKeyHint(fb, this, pendingKey, tapCount, passiveFront, passiveBack);
    return 0;
}

// ---- the screen trace ----------------------------------------------------

const char* vuInput::TraceType() { return "input"; }

unsigned short vuInput::TraceTextColor() { return IsActive() ? GetActiveFrontColor() : GetPassiveFrontColor(); }

void vuInput::TraceText(vuTraceItem& item)
{
    const char* value = GetValue();
    const size_t n = value ? strlen(value) : 0;
    // Hidden values are traced as hide symbols and their length, never as text, with '*' when the
    // symbol is zero.
    if (GetOptions() & VU_IN_HIDDEN) {
        // A password or a PIN: its length and the hide symbols the screen
        // shows, never the text (a trace is read by people).
        const char symbol = GetHideSymbol() ? GetHideSymbol() : '*';
        item.Str("label", std::string(n, symbol).c_str()).Num("hidden", static_cast<long>(n));
    } else {
        item.Str("label", value);
    }
    item.Num("font", GetFontIndex());
    // It takes a multi-tap letter now and shows its strip: a text field
    // with room for one more.
    if (!(GetOptions() & VU_IN_NUMERIC) && (GetOptions() & VU_IN_HINT) && n + 1 < GetMaxLen())
        item.Num("letters", 1);
}

unsigned char vuInput::TraceHintTap() { return GetTapCount(); }

unsigned char vuInput::TraceHintKey()
{
    // The pending key is traced only while the hint strip is shown, matching DrawHint.
    return (GetOptions() & VU_IN_HINT) && (GetFlags() & VU_WF_FOCUSED) ? GetPendingKey() : 0;
}

void vuInput::GetTextAreas(std::vector<Area>& out) { vuWholeTextArea(this, GetValue(), out); }
