/*
 * Shows and optionally edits text that spans several lines, kept in one malloc'd, zero-terminated
 * buffer. The text is laid out in one of three modes: split only at '\n', wrapped at word breaks,
 * or cut every charsPerLine characters. getLine is the single line-breaking step.
 * calculateProperties, findCursorLine, setCursor, getCorrectionCursor and layLines all walk the
 * text with it from offset 0, so they agree on every break. charsPerLine and lineCount are shared
 * state that these walks recompute, and the cursor is a byte offset that some walks move off the
 * hidden end of a line. After any change to the text or the cursor, calculateProperties must run
 * to recount the lines, set the scroll ranges and keep the cursor in view.
 */
#include "vuMultiLine.h"

#include <stdlib.h>
#include <string.h>

#include "osal.h"
#include "vuColor.h"
#include "vuEvent.h"
#include "vuFont.h"
#include "vuForm.h"
#include "vuFrameBuffer.h"
#include "vuKeyScheme.h"
#include "vuMultiTap.h"
#include "vuTouchPad.h"
#include "vuUI.h"
#include "vuViewContainerObject.h"
#include "vuViewPort.h"
#include "vuVirtualKeyboard.h"
#include "vuWidgetParts.h"
#include "vuTrace.h"

namespace {

// An editable buffer gets these spare bytes so typing does not reallocate for every character.
const uint32_t kEditSpare = 128;   // spare bytes an editable buffer keeps

// A null text counts as length 0.
uint32_t textLength(const char* text)
{
    return text ? static_cast<uint32_t>(strlen(text)) : 0;
}

}

// An editable field can take the focus and only a read-only one is selectable. Lines mode adds
// horizontal scrolling, because its lines never wrap.
vuMultiLine::vuMultiLine(short x, short y, unsigned short w, unsigned short h, unsigned short opts, const char* t)
    : vuWidget(x, y, w, h),
      text(nullptr),
      bufferSize(0),
      maxLen(0),
      lineCount(0),
      charsPerLine(0),
      cursor(0),
      cursorLineShift(0),
      options(opts),
      pendingKey(0),
      tapCount(0),
      pendingTick(0)
{
    font = 1;
    flags |= VU_WF_SCROLL_Y | VU_WF_BORDER | VU_WF_TRANSPARENT;
    // editable() reads options, which is already set by the initialiser list.
    flags |= editable() ? VU_WF_FOCUSABLE : VU_WF_SELECTABLE;
    if (mode() == VU_ML_MODE_LINES)
        flags |= VU_WF_SCROLL_X;
    passiveFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 30));
    passiveBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 31));
    activeFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 32));
    activeBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 33));
    assign(nullptr, t);
    calculateProperties();
}

// Matches the malloc and realloc that own the buffer.
vuMultiLine::~vuMultiLine()
{
    free(text);
}

_VU_TypeObject vuMultiLine::GetType() const
{
    return VU_TYPE_MULTI_LINE;
}

int vuMultiLine::IsUseVirtualKeyboard()
{
    return editable() ? 1 : 0;
}

// ---- text buffer ----------------------------------------------------------------

void vuMultiLine::assign(const char* prefix, const char* t)
{
    // Builds prefix followed by t in a new buffer. With prefix "ab", t "cd" and an editable field,
    // size is 2+2+1+128 = 133. With both null the buffer is 128 bytes holding an empty string when
    // editable, and null otherwise.
    uint32_t pl = textLength(prefix), tl = textLength(t);
    uint32_t size = 0;
    // Every buffer holds its terminating byte, whatever is appended.
    if (prefix || t)
        size = pl + tl + 1;
    if (editable())
        size += kEditSpare;
    char* buf = nullptr;
    if (size) {
        buf = static_cast<char*>(malloc(size));
        // malloc failed before anything was freed, so the old text and the cursor stay as they
        // were.
        if (!buf)
            return; // out of memory: the field keeps its text
        if (pl)
            memcpy(buf, prefix, pl);
        if (tl)
            memcpy(buf + pl, t, tl);
        buf[pl + tl] = 0;
    }
    // The old buffer is freed only after copying, so prefix may be the old text itself (AddValue
    // does this).
    free(text);
    text = buf;
    bufferSize = size;
    // assign(prefix, nullptr) keeps the cursor. Every other call puts it at the end of the new
    // text.
    if (t || !prefix)
        cursor = pl + tl;
}

const char* vuMultiLine::GetValue()
{
    return text ? text : "";
}

void vuMultiLine::SetValue(const char* t)
{
    assign(nullptr, t); // copies before it frees: t may be the text held
    calculateProperties();
}

// With no text this is the same as SetValue. Otherwise a new buffer holding the old text plus t
// replaces the old one.
void vuMultiLine::AddValue(const char* t)
{
    if (!text) {
        SetValue(t);
        return;
    }
    assign(text, t);
    calculateProperties();
}

// 0 means no limit. addChar compares the limit with the text's length in bytes.
void vuMultiLine::SetMaxLen(unsigned long len)
{
    maxLen = static_cast<uint32_t>(len);
}

void vuMultiLine::SetCursorLineShift(short shift)
{
    cursorLineShift = shift;
}

// Uses the range from the last layout, so it lags any text change that has not been laid out yet.
void vuMultiLine::AdjustToLastLine()
{
    scrollY.offset = scrollY.range > 0 ? static_cast<unsigned short>(scrollY.range) : 0;
}

// A pending multi-tap letter stays as typed, because endLastPress is not called. The cursor goes
// to the end either way.
void vuMultiLine::Reset()
{
    vuWidget::Reset();
    cursor = textLength(text);
    pendingKey = 0;
    tapCount = 0;
    calculateProperties();
}

// Inserts ch at the cursor and returns ch, or 0 on a zero character, a full field or a failed
// realloc. The cursor stays on the new character: endLastPress is what steps past it, and this
// lets repeated taps overwrite it.
char vuMultiLine::addChar(char ch)
{
    if (!ch)
        return 0;
    uint32_t n = textLength(text);
    if (maxLen && n >= maxLen)
        return 0;
    // Room for the character plus the terminator is needed. With n 5 and bufferSize 6, the buffer
    // grows to 5+128 = 133.
    if (n + 1 >= bufferSize) {
        uint32_t size = n + kEditSpare;
        char* buf = static_cast<char*>(realloc(text, size));
        if (!buf)
            return 0;
        // realloc of a null text acts as malloc, so the new buffer must first become an empty
        // string.
        if (!text)
            buf[0] = 0;
        text = buf;
        bufferSize = size;
    }
    if (cursor > n)
        cursor = n;
    // Moves n-cursor+1 bytes, terminator included, one place right.
    memmove(text + cursor + 1, text + cursor, n - cursor + 1);
    text[cursor] = ch;
    calculateProperties();
    return ch;
}

// Deletes the character before the cursor. Returns 2 when something was deleted and 0 at the start
// of the text or with no text.
int vuMultiLine::delChar()
{
    if (!text || cursor == 0)
        return 0;
    uint32_t n = textLength(text);
    if (cursor > n)
        cursor = n;
    uint32_t count = 1;
    // A "\r\n" pair is one line break, so both bytes go together.
    if (cursor >= 2 && text[cursor - 1] == '\n' && text[cursor - 2] == '\r')
        count = 2;
    memmove(text + cursor - count, text + cursor, n - cursor + 1);
    cursor -= count;
    calculateProperties();
    return 2;
}

// Finishes the multi-tap letter under the cursor by stepping past it. It does nothing while no key
// is pending.
void vuMultiLine::endLastPress()
{
    if (!pendingKey)
        return;
    uint32_t n = textLength(text);
    // A lone '\r' gets a '\n' inserted after it. If growing fails, the '\r' stays alone. memmove
    // moves n-cursor bytes, terminator included.
    if (text && cursor < n && text[cursor] == '\r' && text[cursor + 1] != '\n') {
        // A carriage return letter becomes a line break.
        if (n + 1 >= bufferSize) {
            uint32_t size = n + kEditSpare;
            char* buf = static_cast<char*>(realloc(text, size));
            if (buf) {
                text = buf;
                bufferSize = size;
            }
        }
        if (n + 1 < bufferSize) {
            memmove(text + cursor + 2, text + cursor + 1, n - cursor);
            text[cursor + 1] = '\n';
            ++n;
        }
    }
    // Steps over the letter, and over a whole "\r\n" pair as one.
    if (text && cursor < n) {
        ++cursor;
        if (text[cursor - 1] == '\r' && text[cursor] == '\n')
            ++cursor;
    }
    // calculateProperties runs after the cursor has moved, so the view follows the new position.
    pendingKey = 0;
    calculateProperties();
}

// ---- layout -------------------------------------------------------------------------

int vuMultiLine::areaWidth()
{
    // Takes off the scroll bar and 2 pixels of margin on each side. Drawing starts at x+2 and y+2.
    return width - GetScrollBarYWidth() - 4;
}

int vuMultiLine::areaHeight()
{
    return height - GetScrollBarXHeight() - 4;
}

// Returns the start of the next line, or 0 when this line is the last. lineLen gets the characters
// drawn. When the cursor of an editable field sits at the text end, the last line gets one extra
// column for it.
uint32_t vuMultiLine::getLine(uint32_t n, uint32_t start, uint32_t& lineLen)
{
    lineLen = 0;
    unsigned m = mode();
    if (!text || m > VU_ML_MODE_CHARS)
        return 0;
    // n is the text length, which callers pass in so the string is not measured again on every
    // line.
    bool cursorAtEnd = editable() && cursor == n;
    // Past the text: an empty last line, one column wide only when the cursor is there.
    if (start >= n) {
        // A last, empty line holding the cursor.
        lineLen = cursor == start ? 1 : 0;
        return 0;
    }
    uint32_t next = 0;
    // Lines mode: a trailing '\r' is not drawn. At the terminator next is n+1, which the final
    // check turns into 0. charsPerLine grows to the longest line, which sets the horizontal range.
    if (m == VU_ML_MODE_LINES) {
        uint32_t i = start;
        while (text[i] && text[i] != '\n')
            ++i;
        lineLen = i - start;
        if (text[i] == '\n') {
            if (i > start && text[i - 1] == '\r')
                --lineLen;
        } else if (cursorAtEnd) {
            ++lineLen;
        }
        // A text ending in '\n' gives next == n, so one more empty line follows.
        next = i + 1;
        if (lineLen > charsPerLine)
            charsPerLine = lineLen;
    } else if (m == VU_ML_MODE_WORDS) {
        // A line holds at least one character, so the walk always advances.
        uint32_t C = charsPerLine ? charsPerLine : 1;
        // b keeps the last space or hyphen after the line start, where the line may break.
        uint32_t b = 0;
        for (uint32_t j = start;; ++j) {
            char ch = text[j];
            if (ch == 0) {
                lineLen = j - start;
                next = j + 1;
                if (cursorAtEnd) {
                    if (lineLen < C)
                        ++lineLen;
                    else
                        next = j;
                }
                break;
            }
            if (ch == '\n') {
                lineLen = j - start;
                if (j > start && text[j - 1] == '\r')
                    --lineLen;
                next = j + 1;
                break;
            }
            // A break character at the very start of a line is not used as a break.
            if ((ch == ' ' || ch == '-') && j > start)
                b = j;
            // The line is full at C characters. Take C 10 and "hello world": b is 5, so next is 6
            // and lineLen 6. When text[j] is itself a break, the line holds exactly C and j starts
            // the next line. With no break, the word is cut at j.
            if (j - start >= C) {
                if (b > 0 && b < j)
                    next = b + 1;
                else if (b == j)
                    next = b;
                else
                    next = j;
                lineLen = next - start;
                // Read-only text drops trailing spaces and skips leading spaces of the next line.
                // Editable text keeps them so every byte has a column.
                if (!editable()) {
                    while (lineLen > 1 && text[start + lineLen - 1] == ' ')
                        --lineLen;
                    while (text[next] == ' ')
                        ++next;
                }
                break;
            }
        }
    } else {
        // Chars mode: C characters per line, 1 when C is 0. A text of exactly C characters leaves
        // next at n, so an empty line follows.
        uint32_t C = charsPerLine;
        lineLen = C ? C : 1;
        next = start + lineLen;
        if (next > n) {
            lineLen = n - start;
            next = 0;
        }
        if (cursorAtEnd) {
            if (lineLen < C)
                ++lineLen;
            else
                next = start + lineLen;
        }
    }
    // A next past the end marks this line as the last.
    return next <= n ? next : 0;
}

// Finds the line holding the cursor. If the cursor is at or past the drawn end of a line that has
// a successor (on its '\n' or a skipped space), it moves to the next line's start and the walk
// goes on. Returns false with no text, in another mode, or when the walk ends.
bool vuMultiLine::findCursorLine(uint32_t& lineStart, unsigned short& line, uint32_t& len)
{
    if (!text || mode() > VU_ML_MODE_CHARS)
        return false;
    uint32_t n = textLength(text);
    uint32_t start = 0;
    unsigned short k = 0;
    for (;;) {
        uint32_t L;
        uint32_t next = getLine(n, start, L);
        if (start <= cursor && (cursor < next || next == 0)) {
            if (L > 0 && cursor >= start + L && next != 0) {
                // Never rest at the end of a line that another line follows.
                cursor = next;
            } else {
                lineStart = start;
                line = k;
                len = L;
                return true;
            }
        }
        if (!next)
            return false;
        start = next;
        ++k;
    }
}

// Range = content size minus visible area. With 12 lines of 16 pixels and an area 150 high, ry is
// 42. Offsets above the new range are pulled down to it.
void vuMultiLine::updateRanges(int fontW, int fontH)
{
    int H = areaHeight(), W = areaWidth();
    int ry = lineCount * fontH - H;
    int rx = static_cast<int>(charsPerLine) * fontW - W;
    scrollY.range = vuClampRange(ry);
    scrollX.range = vuClampRange(rx);
    if (scrollY.offset > scrollY.range)
        scrollY.offset = static_cast<unsigned short>(scrollY.range);
    if (scrollX.offset > scrollX.range)
        scrollX.offset = static_cast<unsigned short>(scrollX.range);
}

// With no text it only zeroes the counts and leaves the scroll ranges as they were.
void vuMultiLine::calculateProperties()
{
    charsPerLine = 0;
    lineCount = 0;
    if (!text)
        return;
    int W = areaWidth(), H = areaHeight();
    int fw = vuUI::GetFontWidth(font), fh = vuUI::GetFontHeight(font);
    unsigned m = mode();
    // The wrap width comes from the font. Area 100 with font width 8 gives 12 characters. Lines
    // mode starts at 0 and lets getLine raise it.
    if ((m == VU_ML_MODE_WORDS || m == VU_ML_MODE_CHARS) && fw)
        charsPerLine = W > 0 ? static_cast<uint32_t>(W / fw) : 0;
    bool haveCursor = false;
    unsigned short cursorLine = 0;
    uint32_t cursorCol = 0;
    if (m <= VU_ML_MODE_CHARS) {
        uint32_t n = textLength(text);
        uint32_t start = 0;
        for (;;) {
            uint32_t L;
            uint32_t next = getLine(n, start, L);
            if (editable() && !haveCursor && start <= cursor && (cursor < next || next == 0)) {
                if (L > 0 && cursor >= start + L && next != 0) {
                    cursor = next;
                } else {
                    haveCursor = true;
                    cursorLine = lineCount;
                    cursorCol = cursor - start;
                }
            }
            // The count stops at 0xFFFF, the limit of its type.
            if (lineCount < 0xFFFF)
                ++lineCount;
            if (!next)
                break;
            start = next;
        }
    }
    updateRanges(fw, fh);
    if (editable() && haveCursor) {
        // The view follows the cursor.
        int top = cursorLine * fh, bottom = top + fh;
        if (scrollY.offset > top)
            scrollY.offset = static_cast<unsigned short>(top);
        if (bottom > scrollY.offset + H)
            scrollY.offset = static_cast<unsigned short>(bottom - H > 0 ? bottom - H : 0);
        int left = static_cast<int>(cursorCol) * fw, right = left + fw;
        if (scrollX.offset > left)
            scrollX.offset = static_cast<unsigned short>(left);
        if (right > scrollX.offset + W)
            scrollX.offset = static_cast<unsigned short>(right - W > 0 ? right - W : 0);
        updateRanges(fw, fh);
    }
}

// Columns a centred or right-justified wrapped line is shifted by. With 12 per line and a
// 7-character line, that is 2 when centred (5/2) and 5 when right-justified. Lines mode and left
// justification give 0.
uint32_t vuMultiLine::linePad(uint32_t len)
{
    unsigned m = mode();
    if (m != VU_ML_MODE_WORDS && m != VU_ML_MODE_CHARS)
        return 0;
    if (flags & VU_WF_JUSTIFY_LEFT)
        return 0;
    int d = static_cast<int>(charsPerLine) - static_cast<int>(len);
    if (d <= 0)
        return 0;
    return (flags & VU_WF_JUSTIFY_RIGHT) ? d : d / 2;
}

// Pixel offset of column 0 for a tap. Added to linePad columns, it lands on the line's drawn
// start.
short vuMultiLine::getCorrectionCursor(unsigned short row)
{
    unsigned m = mode();
    if ((m != VU_ML_MODE_WORDS && m != VU_ML_MODE_CHARS) || (flags & VU_WF_JUSTIFY_LEFT))
        return 0;
    int fw = vuUI::GetFontWidth(font);
    int W = areaWidth();
    int C = static_cast<int>(charsPerLine);
    if (flags & VU_WF_JUSTIFY_RIGHT)
        return static_cast<short>(W - fw * C);
    uint32_t L = 0;
    if (text) {
        uint32_t n = textLength(text), start = 0;
        for (unsigned short k = 0;; ++k) {
            uint32_t len;
            uint32_t next = getLine(n, start, len);
            if (k == row) {
                L = len;
                break;
            }
            if (!next)
                break;
            start = next;
        }
    }
    // With W 100, fw 8, C 12 and L 7, C-L is odd, so this gives (100-88)/2 = 6. Two pad columns
    // make 16, and 16+6 = 22, which is layLines' (100-56)/2. For L 8: 2 + 16 = 18 = (100-64)/2.
    return static_cast<short>((W - (C - ((C - static_cast<int>(L)) & 1)) * fw) / 2);
}

// Turns a line and a padded column into a byte offset. Returns the current cursor when the line
// does not exist or there is no text.
uint32_t vuMultiLine::setCursor(unsigned short line, unsigned short col)
{
    if (!text)
        return cursor;
    uint32_t n = textLength(text), start = 0;
    for (unsigned short k = 0;; ++k) {
        uint32_t L;
        uint32_t next = getLine(n, start, L);
        if (k == line) {
            uint32_t pad = linePad(L);
            uint32_t p;
            // A column in the pad goes to the line start. A column past the end goes to the text
            // end on the last line, and to the last drawn character on any other line. With pad 2,
            // L 5 and start 40: col 4 gives 42 and col 9 gives 44.
            if (col < pad)
                p = start;
            else if (col - pad < L)
                p = start + col - pad;
            else if (next == 0)
                p = n;
            else if (L == 0)
                p = start;
            else
                p = start + L - 1;
            return p <= n ? p : n;
        }
        if (!next)
            break;
        start = next;
    }
    return cursor;
}

// line and col are filled only when the cursor's line is found, and are left as passed otherwise.
// col includes the pad, so setCursor turns it back into the same offset.
uint32_t vuMultiLine::getCursor(unsigned short& line, unsigned short& col)
{
    uint32_t start, len;
    if (editable() && text && findCursorLine(start, line, len))
        col = static_cast<unsigned short>(cursor - start + linePad(len));
    return cursor;
}

// ---- drawing --------------------------------------------------------------------------

template <class Fn>
void vuMultiLine::layLines(int fw, Fn&& fn)
{
    // Repeats calculateProperties' count without the cursor, using the caller's font width. It
    // gives each line its x offset: 0 when left-justified, the spare width when right-justified,
    // half of it when centred.
    charsPerLine = 0;
    lineCount = 0;
    const int W = areaWidth();
    const unsigned m = mode();
    if (m == VU_ML_MODE_WORDS || m == VU_ML_MODE_CHARS)
        charsPerLine = W > 0 ? static_cast<uint32_t>(W / fw) : 0;
    const uint32_t n = textLength(text);
    uint32_t start = 0;
    for (;;) {
        LineRun line{start, 0, 0, 0};
        line.next = getLine(n, start, line.len);
        if (lineCount < 0xFFFF)
            ++lineCount;
        // Lines mode never gets an offset, as its lines are scrolled rather than aligned.
        if (m == VU_ML_MODE_WORDS || m == VU_ML_MODE_CHARS) {
            if (flags & VU_WF_JUSTIFY_RIGHT)
                line.ox = W - fw * static_cast<int>(line.len);
            else if (!(flags & VU_WF_JUSTIFY_LEFT))
                line.ox = (W - fw * static_cast<int>(line.len)) / 2;
        }
        fn(line);
        if (!line.next)
            break;
        start = line.next;
    }
}

// Only text that fits is placed. Take H 100, fh 16 and 3 lines: 6 lines fit, so it is 48 at the
// bottom and 16 in the middle. Scrolled text starts at 0.
int vuMultiLine::firstLineY(int fh, int lines)
{
    const int H = areaHeight();
    if (scrollY.range > 0)
        return 0;
    if (flags & VU_WF_JUSTIFY_BOTTOM)
        return (H / fh - lines) * fh;
    if (!(flags & VU_WF_JUSTIFY_TOP))
        return fh * ((H / fh - lines) / 2);
    return 0;
}

// -1 without a framebuffer. Every other return is 0, including when nothing is drawn.
int vuMultiLine::DrawItem(vuFrameBuffer* fb, vuViewPort* port)
{
    if (!fb)
        return -1;
    vuFont* F = fb->GetFont(font);
    // An empty font slot draws nothing and is no error.
    if (!F || !F->GetWidth() || !F->GetHeight())
        return 0;
    if (!text || width <= 6 || height <= 6 || mode() > VU_ML_MODE_CHARS)
        return 0;
    int fw = F->GetWidth(), fh = F->GetHeight();

    unsigned short yw = GetScrollBarYWidth(), xh = GetScrollBarXHeight();
    // With no view port the whole screen is the clip. The clip then loses the scroll bars and one
    // pixel.
    vuViewPort area = port ? *port : vuViewPort{0, 0, vuUI::GetWidth(), vuUI::GetHeight(), 0, 0};
    area.width = area.width > 1 + yw ? area.width - 1 - yw : 0;
    area.height = area.height > 1 + xh ? area.height - 1 - xh : 0;
    unsigned short colour = IsActive() ? activeFront : passiveFront;
    const int W = areaWidth(), H = areaHeight();
    // Placed by the count of lines of the layout before this one.
    const int oy = firstLineY(fh, lineCount);

    bool cursorPlaced = false, cursorDone = false;
    int cx = 0, cy = 0;
    int k = 0;
    layLines(fw, [&](const LineRun& line) {
        ++k;
        const uint32_t start = line.start, L = line.len, next = line.next;
        const int ox = line.ox;
        int offY = scrollY.offset, offX = scrollX.offset;
        // Line k (from 1) covers (k-1)*fh to k*fh of the content. It is drawn when this overlaps
        // the visible band from offY to offY+H.
        if (offY < k * fh && (k - 1) * fh < offY + H) {
            int runW = fw * static_cast<int>(L);
            int boxW = W - ox;
            if (L > 0 && offX < runW && boxW > 0)
                F->DrawString(fb, &area, text + start, static_cast<unsigned short>(L > 0xFFFF ? 0xFFFF : L),
                              static_cast<unsigned short>(offX), 0, static_cast<short>(x + ox + 2),
                              static_cast<short>(y + oy + fh * (k - 1) - offY + 2), static_cast<unsigned short>(boxW),
                              static_cast<unsigned short>(fh), colour);
        }
        // Uses the same rule as calculateProperties, so the cursor is moved off a hidden line end
        // here too.
        if (editable() && !cursorDone && start <= cursor && (cursor < next || next == 0)) {
            if (L > 0 && cursor >= start + L && next != 0) {
                cursor = next;
            } else {
                cursorDone = true;
                if (IsActive()) {
                    cursorPlaced = true;
                    cx = x + ox + fw * static_cast<int>(cursor - start) - offX + 2;
                    // The cursor is an underline one font width long at the bottom of its line,
                    // moved by cursorLineShift.
                    cy = y + oy + cursorLineShift + k * fh - offY + 1;
                }
            }
        }
    });
    if (cursorPlaced)
        fb->Line(&area, static_cast<short>(cx), static_cast<short>(cy), static_cast<short>(cx + fw),
                 static_cast<short>(cy), colour, 0);
    // The ranges follow the counts just recomputed with the framebuffer's font.
    updateRanges(fw, fh);
    return 0;
}

int vuMultiLine::DrawHint(vuFrameBuffer* fb, vuViewPort*)
{
    if (options & VU_ML_HINT)
        vuDrawKeyHint(fb, this, pendingKey, tapCount, passiveFront, passiveBack);
    return 0;
}

// The hint is drawn beside the field only while a multi-tap letter is pending.
bool vuMultiLine::DrawsBeside()
{
    return (options & VU_ML_HINT) && pendingKey;
}

// ---- events ---------------------------------------------------------------------------

void vuMultiLine::activateKeyboard(int& result)
{
    // Acts only when a keyboard is found from the parent, the field uses one and it is not active
    // yet. result 2 then asks for a redraw.
    vuVirtualKeyboard* kb = vuFindVirtualKeyboard(parent);
    if (kb && IsUseVirtualKeyboard() && !kb->IsActive()) {
        kb->Activate(this);
        result = 2;
    }
}

// Returns 2 and marks the event handled when something moved, and 0 otherwise.
int vuMultiLine::scrollKeys(vuEvent* e)
{
    int fw = vuUI::GetFontWidth(font), fh = vuUI::GetFontHeight(font);
    int H = areaHeight();
    unsigned char k = e->key;
    // Read-only: keys scroll the view by a page (area height), a line (font height) or a column
    // (font width). The target is clamped to 0..range. With offY 10 and fh 16, '2' goes to 0.
    if (!editable()) {
        int offY = scrollY.offset, offX = scrollX.offset;
        int rangeY = scrollY.range > 0 ? scrollY.range : 0, rangeX = scrollX.range > 0 ? scrollX.range : 0;
        int* off = nullptr;
        int target = 0;
        switch (k) {
        case 103: case 135: case '1':
            off = &offY; target = offY - H; break;
        case 108: case 140: case '7':
            off = &offY; target = offY + H; break;
        case '2':
            off = &offY; target = offY - fh; break;
        case '8':
            off = &offY; target = offY + fh; break;
        case 59: case '4':
            off = &offX; target = offX - fw; break;
        case 60: case '6':
            off = &offX; target = offX + fw; break;
        default:
            return 0;
        }
        // offY and offX are copies, so both are written back below.
        int limit = off == &offY ? rangeY : rangeX;
        if (target < 0)
            target = 0;
        if (target > limit)
            target = limit;
        // Returning 0 here leaves the key to the other handlers.
        if (target == *off)
            return 0; // already at the limit: the key stays free
        *off = target;
        scrollY.offset = static_cast<unsigned short>(offY);
        scrollX.offset = static_cast<unsigned short>(offX);
        e->handled = 1;
        return 2;
    }
    if (!IsActive())
        return 0;
    // Editable and active: keys move the cursor by a page of lines or by one column, through
    // getCursor and setCursor. The column is kept where the target line allows.
    unsigned short line = 0, col = 0;
    switch (k) {
    case 103: case 135:
        getCursor(line, col);
        if (line > 0) {
            int page = fh ? H / fh : 0;
            int to = line - page;
            cursor = setCursor(static_cast<unsigned short>(to > 0 ? to : 0), col);
        }
        break;
    case 108: case 140:
        getCursor(line, col);
        if (line + 1 < lineCount) {
            int page = fh ? H / fh : 0;
            int to = line + page;
            if (to > lineCount - 1)
                to = lineCount - 1;
            cursor = setCursor(static_cast<unsigned short>(to), col);
        }
        break;
    case 59:
        getCursor(line, col);
        if (col > 0)
            cursor = setCursor(line, static_cast<unsigned short>(col - 1));
        break;
    case 60:
        getCursor(line, col);
        cursor = setCursor(line, static_cast<unsigned short>(col + 1));
        break;
    default:
        return 0;
    }
    calculateProperties();
    e->handled = 1;
    return 2;
}

// Backspace first finishes a pending letter, so the deletion starts after it. Its result is
// delChar's answer.
int vuMultiLine::editKeys(vuEvent* e)
{
    int result = 0;
    unsigned char k = e->key;
    uint32_t now = OsGetTickCount();
    // Key code 8 is taken as the delete key.
    if (k == 8) {
        endLastPress();
        int r = delChar();
        result = r;
        e->handled = 1;
    } else if (k >= '0' && k <= '9') {
        const char* row = vuKeyScheme::getKeyScheme(keyScheme, k);
        size_t rowLen = row ? strlen(row) : 0;
        // Same digit again within the multi-tap time, on a row of two or more letters: the letter
        // under the cursor becomes the row's symbol at the next tap count.
        if (k == pendingKey && vuMultiTapOpen(pendingTick, now) && rowLen >= 2) {
            ++tapCount;
            uint32_t n = textLength(text);
            if (text && cursor < n)
                text[cursor] = static_cast<char>(vuKeyScheme::getKeySymbol(keyScheme, k, tapCount));
            pendingTick = now;
        } else {
            // A new key finishes the last letter and inserts its row's first symbol. The cursor
            // stays on it for further taps.
            char ch = static_cast<char>(vuKeyScheme::getKeySymbol(keyScheme, k, 0));
            endLastPress();
            tapCount = 0;
            if (ch && addChar(ch)) {
                pendingKey = k;
                pendingTick = now;
            } else {
                pendingKey = 0;
            }
        }
        result = 2;
        e->handled = 1;
    } else if (e->vkChar) {
        endLastPress();
        if (addChar(static_cast<char>(e->vkChar))) {
            // endLastPress acts only with a key pending, so one is set here to make it step past
            // the character.
            pendingKey = e->vkChar;
            endLastPress();
            result = 2;
        } else {
            pendingKey = 0;
        }
        e->handled = 1;
    }
    return result;
}

// Steps in order: touch and gestures, momentum on any axis not swiped, scroll keys, editing keys,
// then closing a letter whose multi-tap time has run out. Momentum fills only an empty result. An
// editing answer replaces the result when it is 2 or when the result is not already 2.
int vuMultiLine::HandleEvent(vuEvent* e)
{
    if (!e)
        return 0;
    int result = 0;
    bool swipeX = false, swipeY = false;
    short px, py;
    if (!e->handled && e->phase >= VU_PHASE_DOWN && e->phase <= VU_PHASE_UP && hitTest(e, px, py)) {
        unsigned g = e->gesture & 0x3F;
        bool release = false;
        // A release on an editable field asks for the focus, or opens the keyboard when the field
        // already has it.
        if (g == 0) {
            release = e->phase == VU_PHASE_UP && editable();
        } else if (g == VU_GESTURE_LEFT || g == VU_GESTURE_RIGHT) {
            result = vuTouchPad::CorrectMotion(g == VU_GESTURE_LEFT ? 1 : -1, scrollX.range, scrollX.offset,
                                               scrollX.speed, scrollX.count);
            swipeX = true;
        } else if (g == VU_GESTURE_UP || g == VU_GESTURE_DOWN) {
            result = vuTouchPad::CorrectMotion(g == VU_GESTURE_UP ? 1 : -1, scrollY.range, scrollY.offset,
                                               scrollY.speed, scrollY.count);
            swipeY = true;
        } else if (g == VU_GESTURE_TAP && editable()) {
            int fw = vuUI::GetFontWidth(font), fh = vuUI::GetFontHeight(font);
            if (fw && fh) {
                int H = areaHeight();
                int row = (scrollY.offset + py - y - 2) / fh;
                int top = 0;
                if (scrollY.range <= 0) {
                    if (flags & VU_WF_JUSTIFY_BOTTOM)
                        top = H / fh - lineCount;
                    else if (!(flags & VU_WF_JUSTIFY_TOP))
                        top = (H / fh - lineCount) / 2;
                }
                if (row >= top) {
                    int col = (scrollX.offset + px - x - 2 - getCorrectionCursor(static_cast<unsigned short>(row - top))) / fw;
                    if (col < 0)
                        col = 0;
                    uint32_t p = setCursor(static_cast<unsigned short>(row - top), static_cast<unsigned short>(col));
                    // Moving drops a pending key without finishing it. The letter stays as typed
                    // and is not stepped over.
                    if (p != cursor) {
                        cursor = p;
                        pendingKey = 0;
                        calculateProperties();
                        result = 2;
                    }
                }
            }
            release = true;
        }
        if (release) {
            if (!IsActive()) {
                result = 3;
                e->handled = 1;
            } else {
                activateKeyboard(result);
            }
        }
        // A swipe on an inactive editable field also asks for the focus.
        if ((swipeX || swipeY) && editable() && !IsActive()) {
            result = 3;
            e->handled = 1;
        }
    }
    // Momentum: an axis without a swipe in this event keeps moving.
    if (!swipeX) {
        int r = vuTouchPad::CorrectMotion(0, scrollX.range, scrollX.offset, scrollX.speed, scrollX.count);
        if (!result)
            result = r;
    }
    if (!swipeY) {
        int r = vuTouchPad::CorrectMotion(0, scrollY.range, scrollY.offset, scrollY.speed, scrollY.count);
        if (!result)
            result = r;
    }
    bool keyTaken = false;
    // Keys scroll only while neither axis moves by momentum and no letter is pending, so a digit
    // continues multi-tap instead.
    if (!e->handled && e->key && !scrollX.speed && !scrollY.speed && !pendingKey) {
        int r = scrollKeys(e);
        if (r) {
            result = r;
            keyTaken = true;
        }
    }
    // A key already used by scrollKeys is not also used for editing.
    if (editable() && IsActive() && !keyTaken) {
        int r = editKeys(e);
        if (r == 2 || (r && result != 2))
            result = r;
    }
    // The pending letter is finished once its multi-tap time has run out, and the field is
    // redrawn.
    if (editable() && !e->handled && pendingKey && !vuMultiTapOpen(pendingTick, OsGetTickCount())) {
        endLastPress();
        result = 2;
    }
    return result;
}

// ---- the screen trace ----------------------------------------------------

const char* vuMultiLine::TraceType() { return "multiline"; }

unsigned short vuMultiLine::TraceTextColor() { return IsActive() ? GetActiveFrontColor() : GetPassiveFrontColor(); }

void vuMultiLine::TraceText(vuTraceItem& item)
{
    item.Str("label", GetValue()).Num("font", GetFontIndex());
    // An editable text takes a multi-tap letter and shows its strip.
    if ((GetOptions() & VU_ML_EDIT) && (GetOptions() & VU_ML_HINT))
        item.Num("letters", 1);
}

void vuMultiLine::TraceLayout(vuTraceItem& item, int x, int y)
{
    // As DrawItem lays the text out (the same counts come out again): the
    // lines that show a glyph, unscrolled, and the room between the margins
    // and the scroll bars; the rest is reached by scrolling as far as the
    // ranges go.
    const int fw = vuUI::GetFontWidth(font), fh = vuUI::GetFontHeight(font);
    if (!text || !fw || !fh || width <= 6 || height <= 6 || mode() > VU_ML_MODE_CHARS)
        return;
    // first and last are the indices of the lines holding a byte above space. left and right bound
    // their drawn pixels.
    int k = 0, first = -1, last = -1, left = 0, right = 0;
    layLines(fw, [&](const LineRun& line) {
        bool glyphs = false;
        for (uint32_t i = 0; i < line.len && !glyphs; ++i)
            glyphs = static_cast<unsigned char>(text[line.start + i]) > ' ';
        if (glyphs) {
            const int r = line.ox + fw * static_cast<int>(line.len);
            left = first < 0 || line.ox < left ? line.ox : left;
            right = first < 0 || r > right ? r : right;
            if (first < 0)
                first = k;
            last = k;
        }
        ++k;
    });
    // The line count is always traced. The text rectangle is traced only when some line shows a
    // glyph.
    item.Num("lines", lineCount);
    if (first < 0)
        return;
    const int top = firstLineY(fh, lineCount);
    item.Rect("text", x + 2 + left, y + 2 + top + first * fh, right - left, (last - first + 1) * fh)
        .Rect("room", x + 2, y + 2, areaWidth(), areaHeight())
        .Num("scrollx", scrollX.range > 0 ? scrollX.range : 0)
        .Num("scrolly", scrollY.range > 0 ? scrollY.range : 0);
}

unsigned char vuMultiLine::TraceHintTap() { return tapCount; }

// The pending key is reported only with the hint option.
unsigned char vuMultiLine::TraceHintKey() { return (GetOptions() & VU_ML_HINT) ? GetPendingKey() : 0; }

void vuMultiLine::GetTextAreas(std::vector<Area>& out) { vuWholeTextArea(this, GetValue(), out); }
