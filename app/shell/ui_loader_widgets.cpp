// The loader's pictures, widgets, menu and list items, and the form state
// to XML and back.
#include "ui_loader.h"

#include "str_helpers.h"
#include "ui_loader_items.h"
#include "ui_values.h"
#include "ui_xml.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "vuBox.h"
#include "vuButton.h"
#include "vuCheckBox.h"
#include "vuForm.h"
#include "vuImage.h"
#include "vuInput.h"
#include "vuIPInput.h"
#include "vuMenu.h"
#include "vuMenuBox.h"
#include "vuMenuItem.h"
#include "vuMultiLine.h"
#include "vuPatternInput.h"
#include "vuRadio.h"
#include "vuStatic.h"
#include "vuWidget.h"

namespace {

// Longest picture path: the directory and the file name together.
constexpr size_t kMaxImagePath = 1022;

uint8_t u8(mxml_node_t *e, const char *name)
{
    return static_cast<uint8_t>(xml_number(e, name));
}

uint16_t u16(mxml_node_t *e, const char *name)
{
    return static_cast<uint16_t>(xml_number(e, name));
}

// A new T in the element's frame (scaled by resize), the constructor's
// arguments after the frame in more; null when the element has none.
template <class T, class... More> T *framed(mxml_node_t *e, uint8_t resize, More... more)
{
    // The rule is the same as for the status objects: no frame, no widget. Every finish helper
    // passes the null back to the caller.
    const char *frame = xml_attr(e, "frame");
    if (!frame)
        return nullptr;
    int16_t x, y;
    uint16_t w, h;
    // resize goes to parse_rect_scaled, which scales the frame before the constructor sees it.
    parse_rect_scaled(frame, resize, &x, &y, &w, &h);
    return new T(x, y, w, h, more...);
}

void apply_common(vuWidget *w, mxml_node_t *e)
{
    if (xml_has(e, "font"))
        w->SetFont(u16(e, "font"));
    if (xml_has(e, "justify"))
        w->SetJustify(u8(e, "justify"));
    if (const char *name = xml_attr(e, "name"))
        w->SetName(name);
    if (xml_has(e, "visible"))
        w->SetVisible(u8(e, "visible"));
    if (xml_has(e, "transparency"))
        w->SetTransparency(u8(e, "transparency"));
    if (xml_has(e, "activetransparency"))
        w->SetActiveTransparency(u8(e, "activetransparency"));
    if (xml_has(e, "border"))
        w->SetBorder(u8(e, "border"));
    if (xml_has(e, "activeborder"))
        w->SetActiveBorder(u8(e, "activeborder"));
    // Passive and active colours are set as front/back pairs. The partner of each is read back
    // first, so one attribute does not reset the other.
    if (xml_has(e, "color"))
        w->SetPassiveColor(xml_color(e, "color"), w->GetBackColor());
    if (xml_has(e, "back"))
        w->SetPassiveColor(w->GetFrontColor(), xml_color(e, "back"));
    if (xml_has(e, "activecolor"))
        w->SetActiveColor(xml_color(e, "activecolor"), w->GetActiveBackColor());
    if (xml_has(e, "activeback"))
        w->SetActiveColor(w->GetActiveFrontColor(), xml_color(e, "activeback"));
}

// fillsymbol (its first character), then fillsymbolcode, so the code wins.
void apply_fill_symbol(vuPatternInput *p, mxml_node_t *e)
{
    // Only the first character of fillsymbol is used.
    if (const char *s = xml_attr(e, "fillsymbol"))
        p->SetFillSymbol(s[0]);
    if (xml_has(e, "fillsymbolcode"))
        p->SetFillSymbol(static_cast<char>(u8(e, "fillsymbolcode")));
}

// ITEM children of a check-box or radio list: a text (empty when absent) and
// a picture; of several, the last of each counts.
void add_box_items(vuBox *box, mxml_node_t *e)
{
    // Children that are not ITEM are skipped here. apply_widget_content has already run over the
    // same children inside finish_box.
    for (mxml_node_t *item = xml_first_element(e); item; item = xml_next_element(item)) {
        if (!xml_name_like(item, "ITEM"))
            continue;
        // text starts empty for every ITEM, so an ITEM without TEXT adds an empty text, not one
        // left over from the previous item.
        char text[UI_ITEM_TEXT_SIZE] = "";
        vuImage *image = nullptr;
        for (mxml_node_t *c = xml_first_element(item); c; c = xml_next_element(c)) {
            if (xml_name_like(c, "TEXT")) {
                ui_element_text(c, text, sizeof text);
            } else if (xml_name_like(c, "IMAGE")) {
                // A later IMAGE that loads replaces the earlier one, which is destroyed. One that
                // fails to load keeps the earlier image.
                if (vuImage *next = load_image_element(c)) {
                    vuImage::Destroy(image);
                    image = next;
                }
            }
        }
        // Every ITEM adds exactly one item, even one with neither a text nor a picture.
        box->AddItem(text, image);
    }
}

// The default step for finish_widget, so a caller may give before, after, both or neither.
void no_step(vuWidget *) {}

// A framed widget (null passes through) set up in this order: before, the
// common attributes, after, the content.
template <class T, class Before = void (*)(vuWidget *), class After = void (*)(vuWidget *)>
T *finish_widget(T *widget, mxml_node_t *e, Before before = no_step, After after = no_step)
{
    if (!widget)
        return nullptr;
    // before runs ahead of the common attributes, for example the input's radix. after runs once
    // they are set, for example extfont, which reuses the font index that apply_common has just
    // given.
    before(widget);
    apply_common(widget, e);
    after(widget);
    // Content comes last, so TEXT and VALUE children land in a widget that is already named and
    // coloured.
    apply_widget_content(widget, e);
    return widget;
}

template <class Box> Box *finish_box(Box *box, mxml_node_t *e)
{
    if (!box)
        return nullptr;
    apply_common(box, e);
    apply_widget_content(box, e);
    // Box items are added after the content children, and then the control codes and the line
    // limit are set.
    add_box_items(box, e);
    if (const char *c = xml_attr(e, "ccodes")) {
        uint8_t codes[4];
        // ui_list_bytes zero-fills first, so a short list such as "1,2" gives the codes 1, 2, 0,
        // 0.
        ui_list_bytes(c, codes, 4);
        box->SetControlCodes(codes[0], codes[1], codes[2], codes[3]);
    }
    if (xml_has(e, "maxlines"))
        box->SetMaxLines(u16(e, "maxlines"));
    return box;
}

// Writes a child element holding one text under parent.
void add_text_child(mxml_node_t *parent, const char *name, const char *text)
{
    mxml_node_t *child = mxmlNewElement(parent, name);
    // The text is stored as one opaque node, so spaces inside it stay as written. A null text is
    // written as an empty string.
    mxmlNewOpaque(child, text ? text : "");
}

void add_utf8_child(mxml_node_t *parent, const char *name, const char *cp1251)
{
    // The cp1251 text is converted to UTF-8 in a 1024-byte buffer before it is put into the XML.
    char utf8[1024];
    cp1251_to_utf8(cp1251, utf8, sizeof utf8);
    add_text_child(parent, name, utf8);
}

// SELECTED, TEXT (when the selected item has a text) and VALUE of a menu or
// a menu box.
template <class MenuLike> void save_menu_state(MenuLike *m, mxml_node_t *parent)
{
    char number[32];
    // SELECTED holds the selected index as a signed decimal number.
    std::snprintf(number, sizeof number, "%i", static_cast<int>(m->GetSelected()));
    add_text_child(parent, "SELECTED", number);
    vuMenuItem *item = m->GetSelectedObject();
    // TEXT is written only when there is a selected item that has a text. VALUE is always written,
    // as 0 when there is no extended record.
    if (item && item->GetText())
        add_utf8_child(parent, "TEXT", item->GetText());
    MENU_ITEM_EXT *ext = m->GetSelectedExt();
    std::snprintf(number, sizeof number, "%li", ext ? static_cast<long>(ext->tag) : 0L);
    add_text_child(parent, "VALUE", number);
}

} // namespace

// ---- shared pieces ------------------------------------------------------------------

void ui_list_bytes(const char *list, uint8_t *out, int count)
{
    // All count bytes are zeroed first, so fields missing from the list read as zero.
    for (int i = 0; i < count; ++i)
        out[i] = 0;
    char field[16];
    for (int i = 0; i < count; ++i) {
        // Fields are taken by index from the comma-separated list into a 16-byte buffer. The first
        // field that cannot be read ends the loop.
        if (!get_list_field(field, sizeof field, i, list, ','))
            break;
        out[i] = static_cast<uint8_t>(parse_number(field));
    }
}

char *ui_element_text(mxml_node_t *element, char *buf, unsigned size)
{
    // Returns buf, so a caller can hand the converted text straight to a setter.
    utf8_to_cp1251(xml_text(element), buf, size);
    return buf;
}

void add_menu_item(mxml_node_t *item, vuViewObject *owner, uint16_t defaultFont)
{
    MENU_ITEM_EXT record;
    // The record is zeroed so that every member not set below starts at zero.
    std::memset(&record, 0, sizeof record);
    record.selectOnReset = u8(item, "select");
    record.keyChar = u8(item, "code");
    record.tag = xml_number(item, "value");
    // An item's own font overrides the default the owner passes in.
    uint16_t font = xml_has(item, "font") ? u16(item, "font") : defaultFont;
    const char *name = xml_attr(item, "name");
    char text[UI_ITEM_TEXT_SIZE];
    bool hasText = false;
    vuImage *image = nullptr;
    for (mxml_node_t *c = xml_first_element(item); c; c = xml_next_element(c)) {
        if (xml_name_like(c, "TEXT")) {
            ui_element_text(c, text, sizeof text);
            hasText = true;
        } else if (xml_name_like(c, "IMAGE")) {
            if (vuImage *next = load_image_element(c)) {
                vuImage::Destroy(image);
                image = next;
            }
        }
    }
    // record.text is null when the item had no TEXT. Otherwise it points to the local buffer,
    // which outlives the AddItemExt call below.
    record.text = hasText ? text : nullptr;
    // A null owner is treated as VU_TYPE_UI. That falls to the last branch: the picture is
    // destroyed and no item is added.
    _VU_TypeObject type = owner ? owner->GetType() : VU_TYPE_UI;
    if (type == VU_TYPE_MENU)
        static_cast<vuMenu *>(owner)->AddItemExt(&record, image, font, name);
    else if (type == VU_TYPE_MENU_BOX)
        static_cast<vuMenuBox *>(owner)->AddItemExt(&record, image, font, name);
    else
        vuImage::Destroy(image);
}

// ---- pictures -----------------------------------------------------------------------------

vuImage *load_image_element(mxml_node_t *e)
{
    // Depending on type, the element text is the file name, the base64 data or the icon number. An
    // element without text makes no picture.
    const char *text = xml_text(e);
    if (!text)
        return nullptr;
    const char *type = xml_attr(e, "type");
    vuImage *image = nullptr;
    // A missing type means a file under the resource directory.
    if (!type || std::strcmp(type, "file") == 0) {
        const char *dir = get_resource_path();
        // The check keeps the joined path within path, which holds kMaxImagePath characters and
        // more. For example, a 1000-character directory with a 30-character name gives 1030 and is
        // refused.
        if (std::strlen(dir) + std::strlen(text) > kMaxImagePath)
            return nullptr;
        char path[kMaxImagePath + 2];
        str_copy(path, dir, sizeof path);
        str_append(path, text, sizeof path);
        image = vuImage::CreateFromFile(path);
    } else if (std::strcmp(type, "base64") == 0) {
        size_t len = std::strlen(text);
        // Base64 never decodes to more bytes than it has characters, so len + 1 bytes leave room
        // for the result.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[len + 1]);
        uint16_t count = decode_base64(text, bytes.get());
        // A count of zero means nothing was decoded, and no image is made. The ext attribute is
        // handed on with the bytes.
        if (count > 0)
            image = vuImage::CreateFromData(bytes.get(), count, xml_attr(e, "ext"));
    } else if (std::strcmp(type, "memicon") == 0) {
        // atoi gives 0 for text that is not a number, which then falls inside the range check
        // below.
        int id = std::atoi(text);
        // Only ids inside the toolkit's icon count make an icon. Any other id leaves image null.
        if (id >= 0 && id < VU_MEMICON_COUNT)
            image = vuImage::CreateMemIcon(static_cast<_VU_TypeMemIcon>(id));
    }
    if (!image)
        return nullptr;
    // The transparent and color attributes apply only to an image that was made. Otherwise null is
    // returned above.
    if (xml_has(e, "transparent"))
        image->SetTransparentColor(xml_color(e, "transparent"));
    if (xml_has(e, "color"))
        image->SetColor(xml_color(e, "color"));
    return image;
}

// ---- widgets --------------------------------------------------------------------------------

vuStatic *build_static(mxml_node_t *e, uint8_t resize)
{
    return finish_widget(framed<vuStatic>(e, resize, nullptr, nullptr), e);
}

vuButton *build_button(mxml_node_t *e, uint8_t resize, vuForm *form)
{
    // The control code is a constructor argument. Options, cleared options, the accelerator and
    // the slave are set after the common attributes.
    return finish_widget(framed<vuButton>(e, resize, nullptr, nullptr, u8(e, "control")), e, no_step,
                         [e, form](vuButton *b) {
                             if (xml_has(e, "options"))
                                 b->SetOption(u16(e, "options"));
                             if (xml_has(e, "clearoptions"))
                                 b->ClearOption(u16(e, "clearoptions"));
                             if (xml_has(e, "accelcode"))
                                 b->SetAccelCode(static_cast<char>(u8(e, "accelcode")));
                             // The slave is looked up by name in the form being built, so it is
                             // found only if the form already holds that name when this button is
                             // built. A name that is not found, or not a widget, sets a null
                             // slave.
                             if (const char *slave = xml_attr(e, "slave")) {
                                 vuObject *found = form ? form->GetByName(slave) : nullptr;
                                 b->SetSlaveWidget(dynamic_cast<vuWidget *>(found));
                             }
                         });
}

vuMultiLine *build_multiline(mxml_node_t *e, uint8_t resize)
{
    // options and a null go to the constructor. The length limit is set before the common
    // attributes.
    return finish_widget(framed<vuMultiLine>(e, resize, u16(e, "options"), nullptr), e, [e](vuMultiLine *m) {
        if (xml_has(e, "length"))
            m->SetMaxLen(xml_number(e, "length"));
    });
}

vuInput *build_input(mxml_node_t *e, uint8_t resize)
{
    // length and options are constructor arguments. radix is set before the common attributes, and
    // extfont after them.
    return finish_widget(
        framed<vuInput>(e, resize, u16(e, "length"), u16(e, "options")), e,
        [e](vuInput *in) {
            if (xml_has(e, "radix"))
                in->SetRadix(u16(e, "radix"));
        },
        [e](vuInput *in) {
            if (xml_has(e, "extfont"))
                in->SetFonts(in->GetFontIndex(), u16(e, "extfont"));
        });
}

vuIPInput *build_ip_input(mxml_node_t *e, uint8_t resize)
{
    return finish_widget(framed<vuIPInput>(e, resize, u16(e, "options")), e,
                         [e](vuIPInput *ip) { apply_fill_symbol(ip, e); });
}

vuPatternInput *build_pattern_input(mxml_node_t *e, uint8_t resize)
{
    return finish_widget(framed<vuPatternInput>(e, resize, u16(e, "options"), nullptr), e, [e](vuPatternInput *p) {
        if (xml_has(e, "length"))
            p->SetMaxLen(u16(e, "length"));
        apply_fill_symbol(p, e);
    });
}

vuMenuBox *build_menubox(mxml_node_t *e, uint8_t resize)
{
    // type goes to the constructor and also picks the default font for the items: 2 for type 0,
    // otherwise 0.
    const uint8_t type = u8(e, "type");
    // finish_widget applies the content children first. ITEM children, which that pass ignores,
    // are added afterwards by this loop.
    vuMenuBox *box = finish_widget(framed<vuMenuBox>(e, resize, type, u16(e, "options")), e);
    if (!box)
        return nullptr;
    for (mxml_node_t *c = xml_first_element(e); c; c = xml_next_element(c))
        if (xml_name_like(c, "ITEM"))
            add_menu_item(c, box, type == 0 ? 2 : 0);
    if (const char *c = xml_attr(e, "ccodes")) {
        uint8_t codes[4];
        ui_list_bytes(c, codes, 4);
        box->SetControlCodes(codes[0], codes[1], codes[2], codes[3]);
    }
    // The menu layout is applied last, once every item exists.
    apply_menu_layout(box, e);
    return box;
}

vuCheckBox *build_checkbox(mxml_node_t *e, uint8_t resize)
{
    return finish_box(framed<vuCheckBox>(e, resize), e);
}

vuRadio *build_radio(mxml_node_t *e, uint8_t resize)
{
    return finish_box(framed<vuRadio>(e, resize), e);
}

vuWidget *build_widget(mxml_node_t *e, uint8_t resize, vuForm *form)
{
    // Dispatch is by element name. An unknown name yields null.
    if (xml_name_like(e, "STATIC"))
        return build_static(e, resize);
    if (xml_name_like(e, "BUTTON"))
        return build_button(e, resize, form);
    if (xml_name_like(e, "MULTILINE"))
        return build_multiline(e, resize);
    if (xml_name_like(e, "INPUT"))
        return build_input(e, resize);
    if (xml_name_like(e, "IPINPUT"))
        return build_ip_input(e, resize);
    if (xml_name_like(e, "PATTERNINPUT"))
        return build_pattern_input(e, resize);
    if (xml_name_like(e, "MENUBOX"))
        return build_menubox(e, resize);
    if (xml_name_like(e, "CHECKBOX"))
        return build_checkbox(e, resize);
    if (xml_name_like(e, "RADIO"))
        return build_radio(e, resize);
    return nullptr;
}

void apply_widget_content(vuWidget *w, mxml_node_t *e)
{
    if (!w || !e)
        return;
    _VU_TypeObject kind = w->GetType();
    char text[UI_TEXT_SIZE];
    for (mxml_node_t *c = xml_first_element(e); c; c = xml_next_element(c)) {
        if (xml_name_like(c, "BACKIMAGE")) {
            // A BACKIMAGE that fails to load leaves the widget's current back image in place,
            // unlike the status objects.
            if (vuImage *image = load_image_element(c))
                w->SetPassiveBackImage(image);
        } else if (xml_name_like(c, "ACTIVEBACKIMAGE")) {
            if (vuImage *image = load_image_element(c))
                w->SetActiveBackImage(image);
        } else if (xml_name_like(c, "IMAGE")) {
            // Only statics and buttons take a foreground picture. For other kinds the IMAGE child
            // is skipped without being loaded.
            if (kind != VU_TYPE_STATIC && kind != VU_TYPE_BUTTON)
                continue;
            vuImage *image = load_image_element(c);
            if (!image)
                continue;
            if (kind == VU_TYPE_STATIC)
                static_cast<vuStatic *>(w)->SetImage(image);
            else
                static_cast<vuButton *>(w)->SetImage(image);
        } else if (xml_name_like(c, "TEXT")) {
            ui_element_text(c, text, sizeof text);
            // TEXT is the caption of a static or a button, and the value of a multi-line field or
            // an input. For the IP input it is the address text. Other kinds ignore it.
            switch (kind) {
            case VU_TYPE_STATIC:
                static_cast<vuStatic *>(w)->SetText(text);
                break;
            case VU_TYPE_BUTTON:
                static_cast<vuButton *>(w)->SetText(text);
                break;
            case VU_TYPE_MULTI_LINE:
                static_cast<vuMultiLine *>(w)->SetValue(text);
                break;
            case VU_TYPE_INPUT:
                static_cast<vuInput *>(w)->SetValue(text);
                break;
            case VU_TYPE_PATTERN_INPUT:
                static_cast<vuPatternInput *>(w)->SetValue(text);
                break;
            case VU_TYPE_IP_INPUT:
                static_cast<vuIPInput *>(w)->SetIPtext(text);
                break;
            default:
                break;
            }
        } else if (xml_name_like(c, "PATTERN")) {
            if (kind == VU_TYPE_PATTERN_INPUT)
                static_cast<vuPatternInput *>(w)->SetPattern(ui_element_text(c, text, sizeof text));
        } else if (xml_name_like(c, "VALUE")) {
            // VALUE is the slave value for a button and the selection number for a check box or a
            // radio. For the radio that number is narrowed to 16 bits.
            if (kind == VU_TYPE_BUTTON) {
                static_cast<vuButton *>(w)->SetSlaveValue(ui_element_text(c, text, sizeof text));
            }
            else if (kind == VU_TYPE_CHECK_BOX) {
                static_cast<vuCheckBox *>(w)->SetValue(parse_number(xml_text(c)));
            } else if (kind == VU_TYPE_RADIO) {
                static_cast<vuRadio *>(w)->SetValue(static_cast<uint16_t>(parse_number(xml_text(c))));
            }
        }
    }
}

// ---- form state --------------------------------------------------------------------------------

void apply_form_values(vuForm *form, mxml_node_t *element)
{
    if (!form || !element)
        return;
    for (mxml_node_t *c = xml_first_element(element); c; c = xml_next_element(c)) {
        // Each child names the widget it updates. A name that is not found, or not a widget, is
        // skipped.
        vuWidget *w = dynamic_cast<vuWidget *>(form->GetByName(mxmlGetElement(c)));
        if (w)
            apply_widget_content(w, c);
    }
}

void save_form_values(vuForm *form, mxml_node_t *element)
{
    if (!form || !element)
        return;
    // A menu form is saved as one SELECTED/TEXT/VALUE group directly under element, not as one
    // element per widget.
    if (form->GetType() == VU_TYPE_MENU) {
        save_menu_state(static_cast<vuMenu *>(form), element);
        return;
    }
    char text[64];
    for (vuViewObject *o = form->GetFirst(); o; o = form->GetNext(o)) {
        const char *name = o->GetName();
        _VU_TypeObject kind = o->GetType();
        // Unnamed objects and buttons are not saved. Every other named object gets an element,
        // which stays empty when its kind has no case below.
        if (!name || !*name || kind == VU_TYPE_BUTTON)
            continue;
        // The object's name becomes the element name, so apply_form_values can find the widget
        // again with GetByName.
        mxml_node_t *node = mxmlNewElement(element, name);
        switch (kind) {
        case VU_TYPE_STATIC:
            add_utf8_child(node, "TEXT", static_cast<vuStatic *>(o)->GetText());
            break;
        case VU_TYPE_MULTI_LINE:
            add_utf8_child(node, "TEXT", static_cast<vuMultiLine *>(o)->GetValue());
            break;
        case VU_TYPE_INPUT:
        case VU_TYPE_PATTERN_INPUT:
            // Plain and pattern inputs are both read through vuInput's GetValue.
            add_utf8_child(node, "TEXT", static_cast<vuInput *>(o)->GetValue());
            break;
        case VU_TYPE_IP_INPUT:
            // The IP text is written only when GetIPtext returns 0. Otherwise the element stays
            // empty.
            if (static_cast<vuIPInput *>(o)->GetIPtext(text, sizeof text) == 0)
                add_text_child(node, "TEXT", text);
            break;
        case VU_TYPE_CHECK_BOX:
            // The selection is written as an unsigned decimal number under SELECTED.
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<vuCheckBox *>(o)->GetSelected()));
            add_text_child(node, "SELECTED", text);
            break;
        case VU_TYPE_RADIO:
            std::snprintf(text, sizeof text, "%u", static_cast<unsigned>(static_cast<vuRadio *>(o)->GetSelected()));
            add_text_child(node, "SELECTED", text);
            break;
        case VU_TYPE_MENU_BOX:
            save_menu_state(static_cast<vuMenuBox *>(o), node);
            break;
        default:
            break;
        }
    }
    (void)text;
}
