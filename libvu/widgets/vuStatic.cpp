/*
 * Draws labels and lays out the one line of text and the image that labels and buttons share.
 * vuPlaceContent turns the justification flags into positions; vuDrawContent draws from them and
 * vuTraceContent reports them, so the trace and the screen agree. vuStatic keeps its own heap copy
 * of the text, freed on destruction, and draws in the active front colour while selected, else the
 * passive one.
 */
#include "vuStatic.h"

#include <stdlib.h>
#include <string.h>

#include "vuColor.h"
#include "vuFont.h"
#include "vuFrameBuffer.h"
#include "vuImage.h"
#include "vuMultiTap.h"
#include "vuWidgetParts.h"
#include "vuTrace.h"
#include "vuUI.h"

namespace {

int atLeast0(int v)
{
    return v > 0 ? v : 0;
}

}

vuContentPlace vuPlaceContent(int W, int H, unsigned short flags, int fontW, int fontH, int chars, int iw, int ih)
{
    vuContentPlace p;
    p.tw = fontW * chars;
    p.th = fontH;
    const int tw = p.tw, fh = p.th;

    bool left = flags & VU_WF_JUSTIFY_LEFT, right = flags & VU_WF_JUSTIFY_RIGHT;
    bool top = flags & VU_WF_JUSTIFY_TOP, bottom = flags & VU_WF_JUSTIFY_BOTTOM;
    // Only a vertical justification (top or bottom without left or right) stacks the image above
    // the text; every other case puts them side by side.
    bool stacked = (top || bottom) && !(left || right);

    // The box enclosing both parts: widths add side by side and heights add when stacked.
    int bw = stacked ? (iw > tw ? iw : tw) : iw + tw;
    int bh = stacked ? ih + fh : (ih > fh ? ih : fh);
    // Bottom wins over top and right over left. A box wider than the area centres to a negative
    // start: W 30 and bw 56 give ox = -13.
    int oy = bottom ? H - bh : top ? 0 : (H - bh) / 2;
    int ox = right ? W - bw : left ? 0 : (W - bw) / 2;

    // Where the image and the text start: side by side, or stacked.
    if (!stacked) {
        p.ix = ox;
        // Side by side, with W 100, H 20, a 16x16 image and 5 cells of 8x8: bw 56, bh 16, ox 22,
        // oy 2, so the image sits at (22, 2) and the text at (38, 6).
        p.iy = ih >= bh ? oy : bottom ? oy + bh - ih : top ? oy : oy + (bh - ih) / 2;
        p.tx = ox + iw;
        p.ty = oy + (fh < bh ? (bottom ? bh - fh : top ? 0 : (bh - fh) / 2) : 0);
        // Only the start is tested; a text running past the right edge is cut by the drawing
        // window.
        p.textFits = p.tx < W;
    } else {
        p.ix = iw >= bw ? ox : ox + (bw - iw) / 2;
        p.iy = oy;
        // Stacked with top only, W 60, H 40, the same image and text: bw 40, ox 10, the image at
        // (22, 0), the text at (10, 16), and the text fits since 16 < 40.
        p.tx = tw < bw ? ox + (bw - tw) / 2 : ox;
        p.ty = oy + ih;
        p.textFits = p.ty < H;
    }
    return p;
}

int vuDrawContent(vuFrameBuffer* fb, vuViewPort* port, short X, short Y, short W, short H, unsigned short flags,
                  unsigned short fontSlot, const char* text, vuImage* image, unsigned short colour)
{
    // -4 is returned for a missing frame buffer before anything else.
    if (!fb)
        return -4;
    // The font is looked up only for a text, so a null text yields zero sizes and no text drawing.
    vuFont* font = text ? fb->GetFont(fontSlot) : nullptr;
    const vuContentPlace p =
        vuPlaceContent(W, H, flags, font ? font->GetWidth() : 0, font ? font->GetHeight() : 0,
                       font ? static_cast<int>(strlen(text)) : 0, image ? image->GetWidth() : 0,
                       image ? image->GetHeight() : 0);
    const int ix = p.ix, iy = p.iy, tx = p.tx, ty = p.ty;
    const bool textFits = p.textFits;
    // A part starting at (px, py) is drawn through a window that ends at
    // the area's right and bottom edges, so a button's content never paints
    // over its bevel; what lies before the area's edges is cut off. False
    // when no window is left.
    auto drawAt = [&](int px, int py, auto&& draw) {
        // The window runs from the part's start, or from the area's edge when the start is
        // negative, to the area's right and bottom. -px and -py go to the draw as the source
        // offsets, so a part at px = -13 in an area 30 wide is drawn from X with w = 30.
        int w = W - atLeast0(px), h = H - atLeast0(py);
        if (w <= 0 || h <= 0)
            return false;
        draw(vuClampSize(-px), vuClampSize(-py), static_cast<short>(X + atLeast0(px)),
             static_cast<short>(Y + atLeast0(py)), vuClampSize(w), vuClampSize(h));
        return true;
    };

    using U = unsigned short;
    int imageResult = 0, textResult = 0;
    bool textDrawn = false;
    if (image) {
        // The colour is set before placement, even when the image ends up outside the window.
        image->SetColor(colour);
        drawAt(ix, iy, [&](U sx, U sy, short dx, short dy, U w, U h) {
            imageResult = image->Draw(fb, port, sx, sy, dx, dy, w, h);
        });
    }
    if (font && textFits)
        textDrawn = drawAt(tx, ty, [&](U sx, U sy, short dx, short dy, U w, U h) {
            textResult = font->DrawString(fb, port, text, 0, sx, sy, dx, dy, w, h, colour);
        });
    // A drawn text's result takes precedence; a failing image draw is reported only when no text
    // was drawn.
    if (textDrawn)
        return textResult;
    return image ? imageResult : 0;
}

void vuTraceContent(vuTraceItem& item, int X, int Y, int W, int H, unsigned short flags, unsigned short fontSlot,
                    const char* text, vuImage* image)
{
    const int fw = vuUI::GetFontWidth(fontSlot), fh = vuUI::GetFontHeight(fontSlot);
    // Nothing is recorded for a null or empty text or a font without size. The sizes come from
    // vuUI's font table rather than the frame buffer.
    if (!text || !*text || fw <= 0 || fh <= 0)
        return;
    const vuContentPlace p = vuPlaceContent(W, H, flags, fw, fh, static_cast<int>(strlen(text)),
                                            image ? image->GetWidth() : 0, image ? image->GetHeight() : 0);
    // One line, a line feed drawn as a cell like any other character.
    item.Num("lines", 1).Rect("text", X + p.tx, Y + p.ty, p.tw, p.th).Rect("room", X, Y, W, H);
}

vuStatic::vuStatic(short x, short y, unsigned short w, unsigned short h, const char* t, vuImage* img)
    : vuWidget(x, y, w, h), text(t ? strdup(t) : nullptr)
{
    flags = VU_WF_TRANSPARENT;
    font = 1;
    // The passive colours are taken from vuColor's form entries.
    passiveFront = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 4));
    passiveBack = static_cast<unsigned short>(vuColor::GetColor(VU_TYPE_FORM, 5));
    image = img;
}

vuStatic::~vuStatic()
{
    // Releases the strdup copy; the base class releases the image.
    free(text);
}

_VU_TypeObject vuStatic::GetType() const
{
    return VU_TYPE_STATIC;
}

int vuStatic::DrawItem(vuFrameBuffer* fb, vuViewPort* port)
{
    return vuDrawContent(fb, port, x, y, static_cast<short>(width), static_cast<short>(height), flags, font, text,
                         image, IsSelect() ? activeFront : passiveFront);
}

void vuStatic::SetText(const char* t)
{
    // A null text leaves the held text unchanged.
    if (!t)
        return;
    vuReplaceText(text, t);
}

const char* vuStatic::GetText()
{
    return text;
}

void vuStatic::SetImage(vuImage* img)
{
    vuReplaceImage(image, img);
}

// ---- the screen trace ----------------------------------------------------

const char* vuStatic::TraceType() { return "static"; }

// Matches the colour DrawItem passes to vuDrawContent.
unsigned short vuStatic::TraceTextColor() { return IsSelect() ? GetActiveFrontColor() : GetPassiveFrontColor(); }

void vuStatic::TraceText(vuTraceItem& item) { item.Label(GetText(), GetFontIndex()); }

void vuStatic::TraceLayout(vuTraceItem& item, int x, int y)
{
    // The image is passed too, so the traced text position is the one DrawItem uses.
    vuTraceContent(item, x, y, GetWidth(), GetHeight(), GetFlags(), GetFontIndex(), GetText(), image);
}

// The whole rectangle counts as text, which the multi-tap strip must keep off, when the label is
// visible and its text shows anything.
void vuStatic::GetTextAreas(std::vector<Area>& out) { vuWholeTextArea(this, GetText(), out); }
