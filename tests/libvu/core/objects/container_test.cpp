/*
 * Tests the base view object and the container that holds child objects. It checks name storage,
 * hit-testing and view ports on a single object, then adding, ordering, finding, deleting and
 * clearing children. It also checks how a child's view port is clipped through a chain of
 * containers. A DeathLog collects the constructor text of each logged object as it is destroyed,
 * so the tests can see which container deleted what, and how often.
 */
#include <gtest/gtest.h>

#include "probe.h"
#include "vuViewPort.h"

namespace {

// The constructor's text argument is not the name, since GetName starts out null.
TEST(ViewObject, NameIsOwnedCopyAndEmptyMeansNone) {
    Probe p(nullptr, "p");
    EXPECT_EQ(p.GetName(), nullptr);
    EXPECT_EQ(p.GetSize(), 20);
    char text[] = "first";
    p.SetName(text);
    // Overwriting the caller's buffer after the call leaves the stored name alone, so SetName
    // keeps its own copy.
    text[0] = 'X';
    EXPECT_STREQ(p.GetName(), "first");
    p.SetName("second");
    EXPECT_STREQ(p.GetName(), "second");
    // An empty string clears the name just as nullptr does, rather than storing "".
    p.SetName("");
    EXPECT_EQ(p.GetName(), nullptr);
    p.SetName("third");
    p.SetName(nullptr);
    EXPECT_EQ(p.GetName(), nullptr);
}

// A name set from the object's own name, whole or a tail of it.
TEST(ViewObject, NameSetFromItsOwnName) {
    Probe p(nullptr, "p");
    p.SetName("amount");
    // The argument points at the very text SetName replaces, and the result must still read
    // "amount". The old text therefore cannot be released before the new one has been read.
    p.SetName(p.GetName());
    EXPECT_STREQ(p.GetName(), "amount");
    // A tail of the current name: "amount" + 2 is "ount".
    p.SetName(p.GetName() + 2);
    EXPECT_STREQ(p.GetName(), "ount");
}

TEST(ViewObject, IsInsideAndViewPortUseOwnRectangle) {
    // Rectangle x -5, y 10, width 20, height 30 covers x from -5 to 14 and y from 10 to 39,
    // inclusive. The points 15 = -5 + 20 and 40 = 10 + 30 are the first ones outside.
    Probe p(nullptr, "p", -5, 10, 20, 30);
    EXPECT_TRUE(p.IsInside(-5, 10));
    EXPECT_TRUE(p.IsInside(14, 39));
    EXPECT_FALSE(p.IsInside(15, 20));
    EXPECT_FALSE(p.IsInside(0, 40));
    EXPECT_FALSE(p.IsInside(-6, 20));
    // Every field starts non-zero, so the assertions show SetViewPort writes all six: the object's
    // own rectangle and offsets of 0.
    vuViewPort port = {1, 2, 3, 4, 5, 6};
    p.SetViewPort(&port);
    EXPECT_EQ(port.x, -5);
    EXPECT_EQ(port.y, 10);
    EXPECT_EQ(port.width, 20);
    EXPECT_EQ(port.height, 30);
    EXPECT_EQ(port.offsetX, 0);
    EXPECT_EQ(port.offsetY, 0);
    p.SetViewPort(nullptr);  // ignored
}

// Add appends and Insert puts the child at the front, each returning the child's position. A null
// child gives -2 and adds nothing. After Add a, Add b and Insert c, the order is c, a, b.
TEST(Container, AddInsertSetParentAndKeepOrder) {
    DeathLog log;
    Box box(0, 0, 100, 100);
    Probe* a = new Probe(&log, "a");
    Probe* b = new Probe(&log, "b");
    Probe* c = new Probe(&log, "c");
    EXPECT_EQ(box.Add(nullptr), -2);
    EXPECT_EQ(box.Insert(nullptr), -2);
    EXPECT_EQ(box.GetCount(), 0u);
    EXPECT_EQ(box.Add(a), 0);
    EXPECT_EQ(box.Add(b), 1);
    EXPECT_EQ(box.Insert(c), 0);
    EXPECT_EQ(a->GetParent(), &box);
    EXPECT_EQ(c->GetParent(), &box);
    EXPECT_EQ(box.GetCount(), 3u);
    EXPECT_EQ(box.GetFirst(), c);
    EXPECT_EQ(box.GetNext(c), a);
    // b is last, so it has no next; a null argument also gives null.
    EXPECT_EQ(box.GetNext(b), nullptr);
    EXPECT_EQ(box.GetNext(nullptr), nullptr);
    b->SetName("bee");
    EXPECT_EQ(box.GetByName("bee"), b);
    // "a" was only the probe's log text, so no child answers to it as a name.
    EXPECT_EQ(box.GetByName("a"), nullptr);
    // Adding a held child again gives its position and no second node.
    EXPECT_EQ(box.Add(a), 1);
    EXPECT_EQ(box.Insert(a), 1);
    EXPECT_EQ(box.GetCount(), 3u);
    EXPECT_EQ(box.GetFirst(), c) << "inserting a held child does not move it";
}

// Del of a held child deletes it at once, and deleting a container deletes its whole subtree.
TEST(Container, OwnsItsChildren) {
    DeathLog log;
    {
        Box* outer = new Box(0, 0, 100, 100, &log, "outer");
        Box* inner = new Box(0, 0, 50, 50, &log, "inner");
        Probe* leaf = new Probe(&log, "leaf");
        Probe* gone = new Probe(&log, "gone");
        // On the stack and not held by outer, so Del must refuse it rather than delete it.
        Probe stranger(nullptr, "stranger");
        inner->Add(leaf);
        outer->Add(inner);
        outer->Add(gone);
        outer->Add(gone);  // held once: deleted once below

        // -1 for an object not held, -2 for null, 0 after removing and deleting a held one.
        EXPECT_EQ(outer->Del(&stranger), -1);
        EXPECT_EQ(outer->Del(nullptr), -2);
        EXPECT_EQ(outer->Del(gone), 0);
        EXPECT_EQ(log.dead, std::vector<std::string>{"gone"});
        // Only inner is left: gone was held once despite the two Adds.
        EXPECT_EQ(outer->GetCount(), 1u);
        delete outer;
    }
    // Each name appears once: the double Add caused no second delete, and leaf went with inner.
    EXPECT_EQ(log.count("outer"), 1);
    EXPECT_EQ(log.count("inner"), 1);
    EXPECT_EQ(log.count("leaf"), 1);
    EXPECT_EQ(log.count("gone"), 1);
}

TEST(Container, ClearDeletesEveryChild) {
    DeathLog log;
    // The box has no log, so only the two probes record their deletion.
    Box box(0, 0, 10, 10);
    box.Add(new Probe(&log, "a"));
    box.Add(new Probe(&log, "b"));
    box.Clear();
    EXPECT_EQ(box.GetCount(), 0u);
    EXPECT_EQ(box.GetFirst(), nullptr);
    EXPECT_EQ(log.dead.size(), 2u);
}

TEST(Container, SetViewPortAddsCorrection) {
    Box box(10, 20, 30, 40);
    // SetViewPort of a container adds its correction to its position: 10 + -3 = 7 and 20 + 4 = 24.
    // The size is kept, and the offsets 9, 9 are reset to 0.
    box.SetCorrection(-3, 4);
    vuViewPort port = {0, 0, 0, 0, 9, 9};
    box.SetViewPort(&port);
    EXPECT_EQ(port.x, 7);
    EXPECT_EQ(port.y, 24);
    EXPECT_EQ(port.width, 30);
    EXPECT_EQ(port.height, 40);
    EXPECT_EQ(port.offsetX, 0);
    EXPECT_EQ(port.offsetY, 0);
}

// A form-like tree: a screen container whose client area leaves 20 rows for
// a status line on top, holding a panel that holds the child whose port is
// computed.
struct PortCase {
    const char* name;
    short px, py;                // panel position (size 100 x 50)
    short cx, cy;                // panel client origin
    unsigned short cw, ch;       // panel client size
    short dx, dy;                // panel correction
    short wx, wy;                // child rectangle
    unsigned short ww, wh;
    // In every case offsetX and offsetY add up three things: the screen's client origin (0, 20),
    // the panel's client origin less its position, and the panel's correction. In the third case
    // that is 0 + 0 + 3 = 3 and 20 + 15 + 0 = 35.
    vuViewPort expected;
};

// In the fourth case the child starts at x 200, and the screen's client area ends at 240, so the
// width is 40. It starts at y 300 + 20 = 320, exactly where the client area (20 + 300) ends, so
// the height is 0.
TEST(Container, GetViewPortClipsThroughEveryAncestor) {
    const PortCase cases[] = {
        {"narrowed by the panel, shifted by its correction", 10, 30, 10, 30, 100, 50, 0, -5, 20, 40, 200, 10,
         {20, 55, 90, 10, 0, 15}},
        {"left of the panel: empty, offsets still gathered", 10, 30, 10, 30, 100, 50, 0, 0, -50, 40, 30, 10,
         {-50, 40, 0, 10, 0, 20}},
        {"panel with a header and a correction", 10, 30, 10, 45, 100, 35, 3, 0, 0, 0, 50, 50,
         {13, 65, 40, 20, 3, 35}},
        {"cut by the screen's client area", 200, 300, 200, 300, 100, 50, 0, 0, 200, 300, 100, 50,
         {200, 320, 40, 0, 0, 20}},
    };
    for (const PortCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The screen lives on the stack and owns the panel, which owns the child, so both are
        // deleted at the end of each pass.
        Box screen(0, 0, 240, 320);
        screen.SetClient(0, 20, 240, 300);
        Box* panel = new Box(c.px, c.py, 100, 50);
        panel->SetClient(c.cx, c.cy, c.cw, c.ch);
        panel->SetCorrection(c.dx, c.dy);
        Probe* child = new Probe(nullptr, "child", c.wx, c.wy, c.ww, c.wh);
        screen.Add(panel);
        panel->Add(child);

        vuViewPort port;
        // The child fills the port from its own rectangle first; the panel then shifts and narrows
        // it through itself and its ancestors. Reversing the calls would overwrite the clipped
        // result.
        child->SetViewPort(&port);
        panel->GetViewPort(&port);
        EXPECT_EQ(port.x, c.expected.x);
        EXPECT_EQ(port.y, c.expected.y);
        EXPECT_EQ(port.width, c.expected.width);
        EXPECT_EQ(port.height, c.expected.height);
        EXPECT_EQ(port.offsetX, c.expected.offsetX);
        EXPECT_EQ(port.offsetY, c.expected.offsetY);
    }
}

// Same panel geometry as the third port case, whose offsets are 3 and 35.
TEST(Container, HitTestAndPointConversion) {
    Box screen(0, 0, 240, 320);
    screen.SetClient(0, 20, 240, 300);
    Box* panel = new Box(10, 30, 100, 50);
    panel->SetClient(10, 45, 100, 35);
    panel->SetCorrection(3, 0);
    screen.Add(panel);

    // The panel's client area in its own terms: [3, 103) x [15, 50).
    EXPECT_TRUE(panel->IsInside(3, 15));
    EXPECT_TRUE(panel->IsInside(102, 49));
    EXPECT_FALSE(panel->IsInside(2, 20));
    EXPECT_FALSE(panel->IsInside(103, 20));
    EXPECT_FALSE(panel->IsInside(50, 50));

    struct Case {
        short x, y;
        bool inside;
        short cx, cy;
    };
    // ConvertPoint subtracts those offsets, so (50, 60) becomes (47, 25). It returns whether the
    // result lies in the panel's client area, and it writes the converted point back even when it
    // answers false.
    const Case cases[] = {
        {50, 60, true, 47, 25},    // inside both
        {50, 10, false, 47, -25},  // on the status line
        {120, 50, false, 117, 15}, // right of the panel
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        // Copies, because ConvertPoint changes its arguments in place.
        short x = c.x, y = c.y;
        EXPECT_EQ(panel->ConvertPoint(x, y), c.inside);
        EXPECT_EQ(x, c.cx);
        EXPECT_EQ(y, c.cy);
    }
}

}  // namespace
