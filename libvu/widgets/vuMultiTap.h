// Pieces shared by the widgets that type text with multi-tap letters on the
// digit keys and with the on-screen keyboard (entry fields, multi-line
// texts): the hint strip of the pending key's letters and the lookup of the
// keyboard that serves a widget.
#ifndef VU_MULTI_TAP_H
#define VU_MULTI_TAP_H

#include <stdint.h>

#include <vector>

#include "vuWidget.h"

class vuFrameBuffer;
class vuViewContainerObject;
class vuVirtualKeyboard;

// Milliseconds within which the same digit key steps to the next letter;
// an open letter is committed once this much more than it has passed.
enum { VU_MULTI_TAP_MS = 799 };

// The window opened by a key pressed at tick `pressed` is still open at
// tick `now`: the same key steps to the next letter, the letter is not
// committed yet.
inline bool vuMultiTapOpen(uint32_t pressed, uint32_t now)
{
    return static_cast<uint32_t>(now - pressed) <= VU_MULTI_TAP_MS;
}

// Where the strip of `letters` cells (each fw x fh) goes for the field at
// (x, y), h pixels high, in the parent's client area (cw x ch): wholly in
// the area, moved left as far as it must to end inside it, and off the
// field and every rectangle of keepOff (the other widgets' texts). Directly
// above the field when that is free, else directly below, else the nearest
// free place above or below (above first); when no place is free, directly
// above, or below where there is no room above, or at the area's top.
// Parent coordinates; false when there is nothing to place.
bool vuKeyHintPlace(short x, short y, unsigned short h, int cw, int ch, int fw, int fh,
                    int letters, const std::vector<vuWidget::Area>& keepOff, short& hx, short& hy,
                    unsigned short& hw, unsigned short& hh);

// The same for a field on its parent: the parent's client area, the
// field's font cells, the length of `key`'s row in its key scheme and the
// texts of the parent's other widgets.
bool vuKeyHintRect(vuWidget* field, unsigned char key, short& hx, short& hy, unsigned short& hw,
                   unsigned short& hh);

// Draws the letters of `key`'s row in the field's key scheme as a strip one
// font cell high placed by vuKeyHintRect, clipped through the parent's view
// port, opaque: the row in `front` on `back`, with letter tapCount mod length
// inverted. Nothing without a font of non-zero cells or a row. A form draws
// it over all of its widgets (vuForm::DrawWidgets).
void vuDrawKeyHint(vuFrameBuffer* fb, vuWidget* field, unsigned char key, unsigned char tapCount,
                   unsigned short front, unsigned short back);

// Whether a text shows anything: not null and not only blanks.
bool vuHasGlyphs(const char* text);

// Adds the widget's whole rectangle to out when it is visible and its text
// shows anything (a label, a field's value).
void vuWholeTextArea(vuWidget* widget, const char* text, std::vector<vuWidget::Area>& out);

// The UI's on-screen keyboard, or else the one of the form that holds the
// widget (parent); null when there is none.
vuVirtualKeyboard* vuFindVirtualKeyboard(vuViewContainerObject* parent);

#endif
