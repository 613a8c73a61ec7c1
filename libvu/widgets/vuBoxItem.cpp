/*
 * Holds one list row's own copy of its text, an optional picture and a checked flag, and draws the
 * picture followed by the text. Both Draw and TraceLayout go through layLines, which splits the
 * text into display lines with GetLine and hands each line's start, length, top and drawn flag to
 * a callback. Draw renders those lines with the frame buffer's font, while TraceLayout measures
 * the same lines with vuUI's font metrics and reports the text and room rectangles. The picture's
 * width is passed to the layout so the text always starts to its right.
 */
#include "vuBoxItem.h"

#include <stdlib.h>
#include <string.h>

#include "vuFont.h"
#include "vuFrameBuffer.h"
#include "vuImage.h"
#include "vuTrace.h"
#include "vuUI.h"
#include "vuWidgetParts.h"

// A null text stays null rather than being copied; the picture pointer is stored as given and
// becomes the item's to release.
vuBoxItem::vuBoxItem(const char* t, vuImage* pic)
    : picture(pic), text(t ? strdup(t) : nullptr), checked(0), lineMode(0)
{
}

vuBoxItem::~vuBoxItem()
{
    // The picture is handed to vuReplaceImage with null, and the text, which came from strdup, is
    // freed.
    vuReplaceImage(picture, nullptr);
    free(text);
    text = nullptr;
}

unsigned short vuBoxItem::GetLine(unsigned short start, unsigned short& next, unsigned short columns)
{
    next = 0;
    // Past the end (or with no text) the answer is 0 with next left at 0, which is what ends the
    // loop in layLines.
    if (!text || start >= strlen(text))
        return 0;
    // The last argument is true only for mode 0, the word-wrapping mode of SetLineMode.
    return vuBreakLine(text, start, next, columns, lineMode == 0);
}

void vuBoxItem::SetLineMode(unsigned char mode)
{
    lineMode = mode;
}

void vuBoxItem::Reset()
{
    checked = 0;
}

unsigned short vuBoxItem::GetHeight()
{
    // Only the picture counts, so a text-only item reports 0.
    return picture ? picture->GetHeight() : 0;
}

int vuBoxItem::IsAnimate()
{
    return picture ? picture->IsAnimate() : 0;
}

unsigned char vuBoxItem::IsChecked()
{
    return checked;
}

void vuBoxItem::Check(unsigned char on)
{
    checked = on;
}

template <class Fn>
void vuBoxItem::layLines(int p, unsigned short w, unsigned short h, unsigned short lines, int fw, int fh, Fn&& fn)
{
    // With one line the whole text is a single Line, its length clamped to 0xFFFF, centred
    // vertically: h 20 and fh 8 give a top of 6.
    if (lines <= 1) {
        // One line: the whole text, its line feeds drawn as cells.
        const size_t n = strlen(text);
        fn(Line{0, static_cast<unsigned short>(n > 0xFFFF ? 0xFFFF : n), fh < h ? (h - fh) / 2 : 0, true});
        return;
    }
    // Columns come from the width left after the picture: w 100, p 20 and fw 8 give 10; a zero
    // font width gives 0 columns.
    unsigned short columns = static_cast<unsigned short>(fw ? (w - p) / fw : 0);
    int margin = lines * fh < h ? (h - lines * fh) / 2 : 0;
    unsigned short pos = 0, next = 0;
    for (unsigned row = 0;; ++row) {
        unsigned short l = GetLine(pos, next, columns);
        // A zero length means the text is used up.
        if (!l)
            break;
        // The line breaks that begin a line (an empty line before it) are
        // not drawn as characters.
        unsigned short skip = 0;
        // The skipped characters still count in l, so pos + skip and l - skip cover only what
        // remains of the line.
        while (skip < l && (text[pos + skip] == '\r' || text[pos + skip] == '\n'))
            ++skip;
        // A line is marked drawn only while its row is below `lines`; the callback returning false
        // stops the layout.
        if (!fn(Line{static_cast<unsigned short>(pos + skip), static_cast<unsigned short>(l - skip),
                     margin + static_cast<int>(row) * fh, row < lines}))
            break;
        // next 0 marks the end of the text.
        if (!next)
            break;
        pos = next;
    }
}

int vuBoxItem::Draw(vuFrameBuffer* fb, vuViewPort* port, short x, short y, unsigned short w, unsigned short h,
                    unsigned short lines, unsigned short font, unsigned short colour)
{
    if (!fb)
        return -4;
    // p ends as the picture's width, the x offset where the text begins.
    int p = 0;
    if (picture) {
        picture->SetColor(colour);
        int ph = picture->GetHeight();
        // The picture is centred vertically when shorter than the area: ph 12 in h 20 gives d 4.
        int d = ph < h ? (h - ph) / 2 : 0;
        picture->Draw(fb, port, 0, 0, x, static_cast<short>(y + d), w, static_cast<unsigned short>(h - d));
        p = picture->GetWidth();
    }
    // No text, or a picture as wide as the area, leaves nothing more to draw and counts as
    // success.
    if (!text || p >= w)
        return 0;
    vuFont* F = fb->GetFont(font);
    // A missing font or one of zero height draws no text and still returns 0.
    if (!F || !F->GetHeight())
        return 0;
    int result = 0;
    layLines(p, w, h, lines, F->GetWidth(), F->GetHeight(), [&](const Line& line) {
        // Rows only grow, so the first undrawn line ends the drawing.
        if (!line.drawn)
            return false;
        // Lines whose top falls below the area are skipped, as are empty lines in multi-line mode;
        // result then keeps the previous line's value.
        if (line.top < h && (lines <= 1 || line.len > 0))
            result = F->DrawString(fb, port, text + line.pos, line.len, 0, 0, static_cast<short>(x + p),
                                   static_cast<short>(y + line.top), static_cast<unsigned short>(w - p),
                                   static_cast<unsigned short>(h - line.top), colour);
        // A nonzero DrawString result stops the layout and is what Draw returns.
        return result == 0;
    });
    return result;
}

void vuBoxItem::TraceLayout(vuTraceItem& item, int x, int y, unsigned short w, unsigned short h, unsigned short lines,
                            unsigned short font)
{
    const int p = picture ? picture->GetWidth() : 0;
    // Metrics come from vuUI rather than a frame buffer, so the trace needs no drawing surface.
    const int fw = vuUI::GetFontWidth(font), fh = vuUI::GetFontHeight(font);
    if (!text || p >= w || !fh)
        return;
    // Every line the text breaks into, the lines that show a glyph placed
    // as Draw places them; the room ends below the last line drawn.
    int count = 0, first = -1, last = -1, widest = 0;
    layLines(p, w, h, lines, fw, fh, [&](const Line& line) {
        // The callback always returns true, so count covers every line the text breaks into, drawn
        // or not.
        ++count;
        bool glyphs = false;
        for (unsigned short i = 0; i < line.len && !glyphs; ++i)
            glyphs = static_cast<unsigned char>(text[line.pos + i]) > ' ';
        if (glyphs) {
            if (first < 0)
                first = line.top;
            last = line.top;
            // Width assumes fixed cells: 12 characters of fw 8 give 96.
            widest = fw * line.len > widest ? fw * line.len : widest;
        }
        return true;
    });
    item.Num("lines", count);
    if (first < 0)
        return;
    int room = h;
    if (lines > 1) {
        const int margin = lines * fh < h ? (h - lines * fh) / 2 : 0;
        room = margin + lines * fh < h ? margin + lines * fh : h;
    }
    // The text rectangle runs from the first glyph line's top to the bottom of the last one, last
    // + fh - first.
    item.Rect("text", x + p, y + first, widest, last + fh - first).Rect("room", x + p, y, w - p, room);
}
