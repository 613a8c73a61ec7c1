// vuStatic: a label. A text and/or an image laid out inside the widget's
// rectangle by the justification bits: the image left of the text, or above
// it when only a vertical justification is given.
#ifndef VU_STATIC_H
#define VU_STATIC_H

#include "vuExport.h"
#include "vuWidget.h"

class VU_API vuStatic : public vuWidget {
public:
    // The text is copied when not null (an empty text too); the image becomes
    // the content image (owned).
    vuStatic(short x, short y, unsigned short w, unsigned short h, const char* text, vuImage* image);
    ~vuStatic() override;

    _VU_TypeObject GetType() const override;
    // The screen trace (vuWidget::TraceItems).
    const char* TraceType() override;
    unsigned short TraceTextColor() override;
    void TraceText(vuTraceItem& item) override;
    void TraceLayout(vuTraceItem& item, int x, int y) override;
    void GetTextAreas(std::vector<Area>& out) override;
    int DrawItem(vuFrameBuffer* fb, vuViewPort* port) override;

    // Null keeps the text held; otherwise the text is replaced by a copy.
    virtual void SetText(const char* text);
    virtual const char* GetText();
    // Destroys the image held before (unless it is the same) and keeps this.
    virtual void SetImage(vuImage* image);

private:
    char* text;
};

// Where labels and buttons put their image and their one line of text (of
// `chars` cells of fontW x fontH) inside an area of W x H, from its top-left
// corner: the image left of the text, or above it when only a vertical
// justification is given. A text that does not start inside the area
// (textFits false) is not drawn at all.
struct vuContentPlace {
    int ix = 0, iy = 0; // the image
    int tx = 0, ty = 0; // the text
    int tw = 0, th = 0; // the text's size
    bool textFits = false;
};
vuContentPlace vuPlaceContent(int W, int H, unsigned short flags, int fontW, int fontH, int chars, int iw, int ih);

// The layout members of the trace (vuWidget::TraceLayout) of a text laid
// out as vuDrawContent lays it out in the area (X, Y, W, H) of the screen.
void vuTraceContent(vuTraceItem& item, int X, int Y, int W, int H, unsigned short flags, unsigned short fontSlot,
                    const char* text, vuImage* image);

// Lays out a text and an image in the area (X, Y, W, H) the way labels and
// buttons do (vuPlaceContent); the image's colour becomes `colour`. The text's drawing
// result when a text was drawn, else the image's, else 0.
int vuDrawContent(vuFrameBuffer* fb, vuViewPort* port, short X, short Y, short W, short H, unsigned short flags,
                  unsigned short fontSlot, const char* text, vuImage* image, unsigned short colour);

#endif
