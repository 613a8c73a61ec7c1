/*
 * Wraps a vuMenuCore so a menu can live inside a form as a widget. The core is built with the
 * box's vertical scroll state and the box itself, and it reads the items through a chain the box
 * owns. Nearly every call is handed to the core, often with the box's height and options. Touch
 * events are handled first: a press, tap or drag asks for the focus, and then the core's touch
 * answer or its glide follows. Keys are handled after that, and only while the box is active.
 * Items are added through addItemInternal, which gives the core a callback that puts each new item
 * into the chain.
 */
#include "vuMenuBox.h"

#include <new>

#include "vuChain.h"
#include "vuColor.h"
#include "vuEvent.h"
#include "vuMultiTap.h"
#include "vuTrace.h"
#include "vuMenuItem.h"

// The chain comes from a nothrow new, so it can be null; each use of items checks for that. The
// four colours are read from the form colour table at slots 36 to 39.
vuMenuBox::vuMenuBox(short bx, short by, unsigned short w, unsigned short h, unsigned char type,
                     unsigned short opts)
    : vuWidget(bx, by, w, h), core(type, &scrollY, this), options(opts), items(new (std::nothrow) vuChain)
{
    // The core reaches the items only through this pointer, so it has to be set before any item is
    // added or the box is laid out.
    core.items = items;
    flags |= VU_WF_SELECTABLE | VU_WF_FOCUSABLE | VU_WF_TRANSPARENT | VU_WF_BORDER | VU_WF_SCROLL_Y;
    passiveFront = vuColor::cForm[36];
    passiveBack = vuColor::cForm[37];
    activeFront = vuColor::cForm[38];
    activeBack = vuColor::cForm[39];
}

// The core's pointer is cleared before the chain is deleted, so it never points at a freed chain.
vuMenuBox::~vuMenuBox()
{
    core.items = nullptr;
    delete items;
    items = nullptr;
}

_VU_TypeObject vuMenuBox::GetType() const
{
    return VU_TYPE_MENU_BOX;
}

// The widget reset runs first, then the core's reset, and only then the layout. The layout uses
// the box's width and height as they are at that moment.
void vuMenuBox::Reset()
{
    vuWidget::Reset();
    core.beginReset();
    core.layout(width, height, options);
}

// Items are numbered from 1 through count. The first item that gives a non-zero answer decides the
// result.
int vuMenuBox::IsAnimate()
{
    for (unsigned n = 1; n <= core.count(); ++n)
        if (int r = core.item(n)->IsAnimate())
            return r;
    return 0;
}

int vuMenuBox::DrawItem(vuFrameBuffer* fb, vuViewPort* port)
{
    return core.draw(fb, port, x, y, width, height, options);
}

// Returns 0 at once when there is no event, no item, or the box cannot be selected. Later steps
// may overwrite result: focus 3, the touch and glide answers, then the key answer.
int vuMenuBox::HandleEvent(vuEvent* e)
{
    if (!e || !core.count() || !IsSelectable())
        return 0;
    int result = 0;
    bool motion = false;
    // Lets the core select an item through this box, so its selection always uses the box's
    // current height.
    const vuMenuCore::Select select = [this](unsigned short n) { return selectItem(n); };
    // Asking for the focus: an inactive box answers 3 and takes the event.
    auto askFocus = [&]() {
        if (!IsActive()) {
            result = 3;
            e->handled = 1;
        }
    };

    // Only unhandled events in the press-to-release phases are hit-tested. The core gets the point
    // relative to the box's origin.
    if (!e->handled && e->phase >= VU_PHASE_DOWN && e->phase <= VU_PHASE_UP) {
        short px, py;
        if (hitTest(e, px, py)) {
            // A press or a tap (not a drag) asks for the focus first; the
            // selection's and the choice's answers come after it.
            const unsigned g = e->gesture & 0x3F;
            // The low six bits hold the gesture code. 0 means a plain press with no gesture yet.
            if (g == 0 || g == VU_GESTURE_TAP)
                askFocus();
            motion = core.touch(e, px - x, py - y, options, result, select);
        }
    }

    // With no motion the core's glide updates the result. A drag that moved the list asks for the
    // focus only after the touch has been handled.
    if (!motion)
        core.glide(result);
    else
        askFocus();

    // Keys are taken only by the active box. Any focus request made above has already set result 3
    // for an inactive box.
    const unsigned char k = e->key;
    if (k && IsActive()) {
        const unsigned N = core.count();
        const bool focused = (flags & VU_WF_FOCUSED) != 0;
        // Digit shortcut: with VU_MO_DIGITS and at most 9 items, '1'..'9' selects that item and
        // chooses it at once. With 5 items, '7' does nothing and is not passed on to applyKey.
        // With 10 items or more, digits go to applyKey.
        if ((options & VU_MO_DIGITS) && N <= 9 && k >= '1' && k <= '9') {
            if (static_cast<unsigned>(k - '0') <= N) {
                int r = selectItem(static_cast<unsigned short>(k - '0'));
                if (r)
                    result = r;
                // Each non-zero answer replaces the last one, so the choice's answer wins over the
                // selection's.
                r = core.choose();
                if (r)
                    result = r;
            }
        } else {
            // applyKey gets the result so far and returns the new result.
            result = core.applyKey(k, e->keyMask, height, options, true, focused, result, select);
        }
    }
    return result;
}

int vuMenuBox::selectItem(unsigned short n)
{
    return core.selectItem(n, height);
}

unsigned short vuMenuBox::defaultFont() const
{
    return core.defaultFont();
}

// The callback inserts into the chain when insert is non-zero and appends otherwise. It returns
// the chain's answer, or -2 when there is no chain.
int vuMenuBox::addItemInternal(MENU_ITEM_EXT* record, vuImage* image, unsigned short font, const char* name,
                               unsigned char insert)
{
    return core.addItem(record, image, font, name, insert != 0, options, height, [this, insert](vuMenuItem* it) {
        return items ? (insert ? items->Insert(it) : items->Add(it)) : -2;
    });
}

// -1 when neither text nor image is given. The short record is built from the text and the key
// character and passed by address.
int vuMenuBox::AddItem(const char* text, vuImage* image, unsigned char keyChar)
{
    if (!text && !image)
        return -1;
    MENU_ITEM_EXT rec = vuMenuCore::shortRecord(text, keyChar);
    return addItemInternal(&rec, image, defaultFont(), nullptr, 0);
}

// The overloads without a font use the core's default font. The Insert forms differ only in
// passing 1 for insert.
int vuMenuBox::AddItemExt(MENU_ITEM_EXT* record, vuImage* image)
{
    return addItemInternal(record, image, defaultFont(), nullptr, 0);
}

int vuMenuBox::AddItemExt(MENU_ITEM_EXT* record, vuImage* image, unsigned short font)
{
    return addItemInternal(record, image, font, nullptr, 0);
}

int vuMenuBox::AddItemExt(MENU_ITEM_EXT* record, vuImage* image, unsigned short font, const char* name)
{
    return addItemInternal(record, image, font, name, 0);
}

int vuMenuBox::InsertItem(const char* text, vuImage* image, unsigned char keyChar)
{
    if (!text && !image)
        return -1;
    MENU_ITEM_EXT rec = vuMenuCore::shortRecord(text, keyChar);
    return addItemInternal(&rec, image, defaultFont(), nullptr, 1);
}

int vuMenuBox::InsertItemExt(MENU_ITEM_EXT* record, vuImage* image)
{
    return addItemInternal(record, image, defaultFont(), nullptr, 1);
}

int vuMenuBox::InsertItemExt(MENU_ITEM_EXT* record, vuImage* image, unsigned short font)
{
    return addItemInternal(record, image, font, nullptr, 1);
}

int vuMenuBox::InsertItemExt(MENU_ITEM_EXT* record, vuImage* image, unsigned short font, const char* name)
{
    return addItemInternal(record, image, font, name, 1);
}

void vuMenuBox::SelectOnReset(unsigned short index)
{
    core.selectOnReset(index);
}

// Only the chain is emptied. The core's selected number is left as it is.
void vuMenuBox::Clear()
{
    if (items)
        items->Clear();
}

// Each of these setters applies one item property through core.forEachItem to the items the box
// holds.
void vuMenuBox::SetItemsTransparency(unsigned char on)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetTransparency(on); });
}

void vuMenuBox::SetItemsBorder(unsigned char on)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetBorder(on); });
}

void vuMenuBox::SetItemsActiveTransparency(unsigned char on)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetActiveTransparency(on); });
}

void vuMenuBox::SetItemsActiveBorder(unsigned char on)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetActiveBorder(on); });
}

void vuMenuBox::SetItemsActiveColor(unsigned short front, unsigned short back)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetActiveColor(front, back); });
}

void vuMenuBox::SetItemsPassiveColor(unsigned short front, unsigned short back)
{
    core.forEachItem([=](vuMenuItem* it) { it->SetPassiveColor(front, back); });
}

// The setters below write the core's field directly and return the box, so calls can be chained.
vuMenuBox* vuMenuBox::SetAccelFont(unsigned short slot)
{
    core.accelFont = static_cast<short>(slot);
    return this;
}

vuMenuBox* vuMenuBox::SetRowDelta(unsigned short pixels)
{
    core.rowDelta = pixels;
    return this;
}

vuMenuBox* vuMenuBox::SetRowInterval(unsigned short pixels)
{
    core.rowInterval = pixels;
    return this;
}

vuMenuBox* vuMenuBox::SetColumnInterval(unsigned short pixels)
{
    core.columnInterval = pixels;
    return this;
}

// Ignored unless the menu is a grid. The box is still returned.
vuMenuBox* vuMenuBox::SetColumns(unsigned short n)
{
    if (core.type == VU_MENU_GRID)
        core.columns = n;
    return this;
}

vuMenuBox* vuMenuBox::SetMaxLines(unsigned short n)
{
    core.maxLines = static_cast<short>(n);
    return this;
}

void vuMenuBox::SetControlCodes(unsigned char up, unsigned char down, unsigned char pageUp, unsigned char pageDown)
{
    core.setCodes(up, down, pageUp, pageDown);
}

unsigned short vuMenuBox::GetRow()
{
    return core.row;
}

unsigned short vuMenuBox::GetRowDelta()
{
    return core.rowDelta;
}

unsigned short vuMenuBox::GetRowInterval()
{
    return core.rowInterval;
}

unsigned short vuMenuBox::GetColumnInterval()
{
    return core.columnInterval;
}

unsigned short vuMenuBox::GetColumns()
{
    return core.columns;
}

unsigned short vuMenuBox::GetLines()
{
    return core.lines;
}

unsigned short vuMenuBox::GetSelected()
{
    return core.selected;
}

// core.item gives null for a number past the end, so after Clear this returns null.
vuMenuItem* vuMenuBox::GetSelectedObject()
{
    return core.item(core.selected);
}

MENU_ITEM_EXT* vuMenuBox::GetSelectedExt()
{
    vuMenuItem* it = core.item(core.selected);
    return it ? it->GetExtData() : nullptr;
}

unsigned int vuMenuBox::GetCount()
{
    return core.count();
}

// ---- the screen trace ----------------------------------------------------

const char* vuMenuBox::TraceType() { return "menubox"; }

// Traces only list menus. Each row's top is (n-1)*(row+interval) minus the scroll offset. Take row
// 20, interval 4, offset 30: item 1 has top -30 and is skipped because -30+20 <= 0. Item 2 has top
// -6 and is traced.
void vuMenuBox::TraceRows(std::string& items, int x, int y)
{
    if (GetMenuType() != VU_MENU_LIST)
        return;
    const int row = GetRow();
    const int pitch = row + GetRowInterval();
    const int off = GetScrollY().offset;
    const int w = GetWidth() - GetScrollBarYWidth() - 2;
    for (unsigned n = 1; n <= GetCount(); ++n) {
        vuMenuItem* it = GetItem(n);
        // Rows wholly above the box or starting below its height are left out, as they are not
        // drawn. Each traced row is clipped to the box's rectangle.
        const int top = static_cast<int>(n - 1) * pitch - off;
        if (!it || top + row <= 0 || top >= GetHeight())
            continue; // not drawn
        vuTraceItem("row", x + 1, y + top, w, row)
            .Str("name", it->GetName())
            .Num("fg", it->TraceTextColor())
            .Label(it->GetText(), it->GetFontIndex())
            .Rect("clip", x, y, GetWidth(), GetHeight())
            .AppendTo(items);
    }
}

// Reports the whole box as one text area, and only when it has items and is visible.
void vuMenuBox::GetTextAreas(std::vector<Area>& out)
{
    if (GetCount() && IsVisible())
        out.push_back({GetX(), GetY(), GetWidth(), GetHeight()});
}
