// Multi-line text: line breaking in the three modes, drawing, scrolling
// keys and swipes, and editing with multi-tap letters under the virtual
// clock.
#include <gtest/gtest.h>

#include <string.h>
#include <string>
#include <vector>

#include "osal.h"
#include "vuEvent.h"
#include "vuForm.h"
#include "vuInput.h"
#include "vuMultiLine.h"
#include "vuVirtualKeyboard.h"
#include "test_events.h"
#include "ui_fixture.h"

using namespace w1;

namespace {

// The lines of the last layout as "text" pieces ('|' marks a cursor cell,
// a length reaching past the text).
std::string lines(vuMultiLine& m)
{
    std::string out;
    const char* t = m.GetValue();
    // n is the text length; getLine(n, start, len) fills len for the line that begins at start and
    // returns where the next line begins, with 0 marking the last line.
    uint32_t n = static_cast<uint32_t>(strlen(t)), start = 0;
    // The guard ends the walk after 1000 lines, so a layout whose next start never reaches 0 fails
    // the expectation instead of hanging the test.
    for (int guard = 0; guard < 1000; ++guard) {
        uint32_t len;
        uint32_t next = m.getLine(n, start, len);
        std::string piece;
        for (uint32_t i = 0; i < len; ++i)
            piece += start + i < n ? t[start + i] : '|';
        out += "[" + piece + "]";
        // The piece is added before this check, so even a layout with no lines yields one piece.
        // That is why an unknown mode prints [] rather than nothing.
        if (!next)
            break;
        start = next;
    }
    return out;
}

vuEvent none()
{
    // Key code 0 carries no key. It lets time-driven work, such as the multi-tap time-out and
    // swipe momentum, run between real inputs.
    return key(0);
}

vuEvent swipe(unsigned char gesture, int x, int y)
{
    // A swipe is a move-phase touch that carries the gesture. It is placed at (x, y), so the
    // field's hit test applies to it.
    return touch(VU_PHASE_MOVE, x, y, gesture);
}

// A field 8 block cells wide (8 * 4 + 4 margins) and six lines high.
const unsigned short kW = 36, kH = 40;

std::string tenLines()
{
    std::string s;
    for (int i = 0; i < 10; ++i)
        s += "l" + std::to_string(i) + (i < 9 ? "\n" : "");
    return s;
}

} // namespace

class MultiLine : public UiTest {};

TEST_F(MultiLine, LineBreakingInEveryMode)
{
    // The low bits of options pick the mode (0 lines, 1 words, 2 characters). 0x100 makes the
    // field editable, which adds a cursor cell after the text.
    struct Case {
        const char* what;
        unsigned short options;
        const char* text;
        const char* expected;
    } cases[] = {
        {"words: the space is dropped", 1, "abcde fghij", "[abcde][fghij]"},
        {"words: a dash stays on the first line", 1, "abcde-fghij", "[abcde-][fghij]"},
        {"words: a long word is cut", 1, "abcdefghijkl", "[abcdefgh][ijkl]"},
        {"words: line feeds break too", 1, "ab\r\ncd", "[ab][cd]"},
        {"words, editable: the space stays", 0x101, "abcde fghij", "[abcde ][fghij|]"},
        {"words, editable: a full last line", 0x101, "abcdefgh", "[abcdefgh][|]"},
        {"lines: CR LF is one break", 0, "ab\r\ncd", "[ab][cd]"},
        {"lines: a final line feed", 0, "ab\ncd\n", "[ab][cd][|]"},
        {"lines, editable: cursor cell", 0x100, "ab", "[ab|]"},
        {"characters: exactly two lines", 2, "abcdefghijklmnop", "[abcdefgh][ijklmnop][|]"},
        {"characters: line feed is a character", 2, "abc\ndefghijk", "[abc\ndefg][hijk]"},
        {"characters, editable", 0x102, "abcdefghij", "[abcdefgh][ij|]"},
        {"characters, editable, full", 0x102, "abcdefghijklmnop", "[abcdefgh][ijklmnop][|]"},
    };
    // Each case builds its own field, so no layout carries over. The client is 8 cells wide, so
    // "abcdefghijkl" in words mode is cut after 8 as [abcdefgh][ijkl].
    for (const Case& c : cases) {
        vuMultiLine m(0, 0, kW, kH, c.options, c.text);
        EXPECT_EQ(lines(m), c.expected) << c.what;
    }
}

TEST_F(MultiLine, CountsAndRanges)
{
    vuMultiLine words(0, 0, kW, kH, 1, "abcde fghij");
    EXPECT_EQ(words.GetLineCount(), 2);
    EXPECT_EQ(words.GetCharsPerLine(), 8u);
    // Two lines fit in the six-line client, so nothing scrolls vertically.
    EXPECT_EQ(words.GetScrollY().range, 0);

    vuMultiLine wide(0, 0, kW, kH, 0, "0123456789abcdef\nxy");
    EXPECT_EQ(wide.GetCharsPerLine(), 16u) << "mode 0: the longest line";
    // The horizontal range is the content width minus the client width: 16 * 4 - 32 = 32.
    EXPECT_EQ(wide.GetScrollX().range, 16 * CW - (kW - 4));

    vuMultiLine tall(0, 0, kW, kH, 0, tenLines().c_str());
    EXPECT_EQ(tall.GetLineCount(), 10);
    // Ten lines of 6 pixels are 60 pixels against a 36-pixel client, so the range is 24.
    EXPECT_EQ(tall.GetScrollY().range, 10 * CH - (kH - 4));

    vuMultiLine bad(0, 0, kW, kH, 3, "abc");
    EXPECT_EQ(bad.GetLineCount(), 0) << "an unknown mode lays out nothing";
    EXPECT_EQ(lines(bad), "[]");
}

TEST_F(MultiLine, ValuesAndBuffers)
{
    // A read-only field built from nullptr holds an empty value and has a buffer size of 0.
    vuMultiLine ro(0, 0, kW, kH, 1, nullptr);
    EXPECT_STREQ(ro.GetValue(), "");
    EXPECT_EQ(ro.GetBufferSize(), 0u);
    ro.AddValue(nullptr);
    EXPECT_STREQ(ro.GetValue(), "");
    ro.AddValue("abc");
    EXPECT_STREQ(ro.GetValue(), "abc");
    ro.AddValue(nullptr); // keeps room for the terminator
    EXPECT_STREQ(ro.GetValue(), "abc");
    EXPECT_GE(ro.GetBufferSize(), 4u);
    // Appending the field's own value doubles it: abc becomes abcabc.
    ro.AddValue(ro.GetValue());
    EXPECT_STREQ(ro.GetValue(), "abcabc");
    ro.SetValue(ro.GetValue());
    EXPECT_STREQ(ro.GetValue(), "abcabc");
    ro.SetValue(nullptr);
    EXPECT_STREQ(ro.GetValue(), "");

    vuMultiLine ed(0, 0, kW, kH, 0x100, "xy");
    // An editable buffer holds the text, its terminator and 128 spare bytes: 2 + 1 + 128 = 131.
    EXPECT_EQ(ed.GetBufferSize(), 3u + 128u);
    // When built with a text, the cursor starts after the last character.
    EXPECT_EQ(ed.GetCursorPos(), 2u);
    ed.SetValue(nullptr);
    // Once emptied, the buffer keeps only the 128 spare bytes, and the cursor falls back to 0.
    EXPECT_EQ(ed.GetBufferSize(), 128u);
    EXPECT_EQ(ed.GetCursorPos(), 0u);
    EXPECT_EQ(ed.IsUseVirtualKeyboard(), 1);
    EXPECT_EQ(ro.IsUseVirtualKeyboard(), 0);
    EXPECT_EQ(ed.GetFlags() & 0x33F, 0x334) << "editable mode 0: focusable, both bars, border, transparent";
    EXPECT_EQ(ro.GetFlags() & 0x33F, 0x131) << "read-only mode 1: selectable, vertical bar";
}

TEST_F(MultiLine, LogShowsItsLastLines)
{
    vuMultiLine log(0, 0, kW, kH, 0, "first");
    for (int i = 0; i < 12; ++i)
        log.AddValue("\nline");
    // AdjustToLastLine scrolls fully down. Thirteen lines (first plus twelve appended) give a
    // range of 13 * 6 - 36 = 42.
    log.AdjustToLastLine();
    EXPECT_EQ(log.GetScrollY().offset, log.GetScrollY().range);
    EXPECT_EQ(log.GetScrollY().range, 13 * CH - (kH - 4));
}

TEST_F(MultiLine, DrawsCentredWordsAndJustifiedOnes)
{
    // justify 0 centres both ways, 1 | 4 puts the text at the top left and 2 | 8 at the bottom
    // right, as the expected positions show.
    struct Case {
        unsigned char justify;
        int x, y; // top left of the first line on the screen
    } cases[] = {
        {0, 10 + 2 + 6, 20 + 2 + 12}, // (32 - 20) / 2 across, two of six lines down
        {1 | 4, 12, 22},
        {2 | 8, 10 + 2 + 12, 20 + 2 + 24},
    };
    // For 2 | 8 the text ends at the client's right and bottom edges: 32 - 5 * 4 = 12 across and
    // 36 - 2 * 6 = 24 down.
    for (const Case& c : cases) {
        clearScreen();
        vuMultiLine m(10, 20, kW, kH, 1, "abcde fghij");
        m.SetBorder(0);
        m.SetPassiveColor(FRONT, BACK);
        m.SetJustify(c.justify);
        m.Draw(fb()); // the first drawing learns the line count
        clearScreen();
        // The screen is cleared again, so only the second drawing, made with the learned line
        // count, is measured.
        ASSERT_EQ(m.Draw(fb()), 0);
        // box(FRONT) bounds the pixels drawn in the passive front colour. The two lines span the 5
        // cells of the longer word and 2 rows of cells.
        Box b = box(FRONT);
        EXPECT_EQ(b.x0, c.x) << int(c.justify);
        EXPECT_EQ(b.y0, c.y) << int(c.justify);
        EXPECT_EQ(b.w(), 5 * CW);
        EXPECT_EQ(b.h(), 2 * CH);
    }
}

TEST_F(MultiLine, EmptyFontSlotDrawsNothing)
{
    vuMultiLine m(10, 20, kW, kH, 1, "abc");
    // Slot 9 holds no font. Draw still returns 0, and no letter pixel appears.
    m.SetFont(9);
    m.SetBorder(0);
    m.SetPassiveColor(FRONT, BACK);
    EXPECT_EQ(m.Draw(fb()), 0);
    EXPECT_EQ(box(FRONT).empty(), true);
}

TEST_F(MultiLine, CursorIsDrawnUnderItsCell)
{
    vuChildForm form(0, 0, SW, SH);
    form.SetOption(0x10 | 0x40);
    form.ClearOption(0x20);
    auto* m = new vuMultiLine(10, 10, 40, 20, 0x100, "ab");
    m->SetPassiveColor(FRONT, BACK);
    m->SetActiveColor(AFRONT, ABACK);
    m->SetBorder(0);
    form.Add(m);
    // The form's Reset gives the focus to m, its only widget, so the field draws as active with
    // its cursor.
    form.Reset();
    ASSERT_EQ(form.GetFocused(), m);
    ASSERT_EQ(form.Draw(fb()), 0);
    // "ab" at (12, 12); the cursor one cell wide at x 20..23 on the last row of the line.
    EXPECT_EQ(row(12, 11, 24), ".ffffffff.....");
    // Row 17 is the line's last pixel row (12 + 6 - 1). On it the cursor cell extends the filled
    // run to x 23.
    EXPECT_EQ(row(17, 11, 24), ".ffffffffffff.");
}

TEST_F(MultiLine, HintStripShowsThePendingKeysLetters)
{
    vuChildForm form(0, 0, SW, SH);
    form.SetOption(0x10 | 0x40);
    form.ClearOption(0x20);
    auto* m = new vuMultiLine(10, 20, 40, 20, 0x300, "");
    m->SetPassiveColor(FRONT, BACK);
    m->SetBorder(0);
    form.Add(m);
    form.Reset();
    vuEvent k = key('2');
    ASSERT_EQ(form.HandleEvent(&k), 2);
    // The second press within the time-out cycles the open letter from 2 to A, which is index 1 of
    // the row.
    k = key('2');
    ASSERT_EQ(form.HandleEvent(&k), 2); // the second letter is current
    ASSERT_EQ(form.Draw(fb()), 0);
    // "2ABCabc" above the field: seven cells, the current one inverted.
    EXPECT_EQ(row(14, 9, 38), ".FFFFBBBBFFFFFFFFFFFFFFFFFFFF.");
    // Row 13 stays empty because the strip is one cell (6 rows) high, running from y 14 down to
    // the field's top at 20.
    EXPECT_EQ(row(13, 9, 38), "..............................");
}

TEST_F(MultiLine, ReadOnlyScrollKeys)
{
    vuMultiLine m(0, 0, kW, kH, 0, tenLines().c_str());
    const int range = 10 * CH - (kH - 4); // 24
    struct Step {
        unsigned char key;
        int result, offset;
    } steps[] = {
        {'8', 2, CH},  {'2', 2, 0},      {'2', 0, 0},    {108, 2, range}, {140, 0, range}, {'1', 2, 0},
        {'7', 2, range}, {103, 2, 0}, {135, 0, 0}, {'5', 0, 0},
    };
    // A key that cannot move the view returns 0 and leaves handled at 0 so the event can pass on:
    // '2' at offset 0, 140 at the full range, 135 at 0, and '5' at any offset.
    for (const Step& s : steps) {
        vuEvent e = key(s.key);
        EXPECT_EQ(m.HandleEvent(&e), s.result) << int(s.key);
        EXPECT_EQ(e.handled, s.result ? 1 : 0) << int(s.key);
        EXPECT_EQ(m.GetScrollY().offset, s.offset) << int(s.key);
    }

    // This is one 16-character line in a 32-pixel client, so the horizontal range is 32. '6' and
    // 60 step right by CW, while '4' and 59 step left and stop at 0.
    vuMultiLine wide(0, 0, kW, kH, 0, "0123456789abcdef");
    struct Side {
        unsigned char key;
        int offset;
    } sides[] = {{'6', CW}, {60, 2 * CW}, {'4', CW}, {59, 0}, {59, 0}};
    for (const Side& s : sides) {
        vuEvent e = key(s.key);
        wide.HandleEvent(&e);
        EXPECT_EQ(wide.GetScrollX().offset, s.offset) << int(s.key);
    }
}

TEST_F(MultiLine, SwipeScrollsAndKeepsMoving)
{
    vuMultiLine m(0, 0, kW, kH, 0, tenLines().c_str());
    vuEvent up = swipe(VU_GESTURE_UP, 5, 5);
    // A swipe up inside the field moves the offset by 1 pixel. It also leaves a speed of 1, which
    // later events keep applying.
    EXPECT_EQ(m.HandleEvent(&up), 2);
    EXPECT_EQ(m.GetScrollY().offset, 1);
    EXPECT_EQ(m.GetScrollY().speed, 1);
    int moves = 0;
    // Idle events keep the motion going. The limit of 100 bounds the loop in case the speed never
    // reaches 0, and each event that moves the view counts through its result 2.
    for (int i = 0; i < 100 && m.GetScrollY().speed; ++i) {
        vuEvent e = none();
        moves += m.HandleEvent(&e) == 2;
    }
    EXPECT_GT(moves, 0);
    EXPECT_EQ(m.GetScrollY().speed, 0) << "the momentum runs out";
    vuEvent k = key('8');
    EXPECT_EQ(m.HandleEvent(&k), 2) << "keys work again once the motion stopped";

    // At (100, 100) the swipe misses the 36 x 40 field and leaves the offset alone.
    vuEvent outside = swipe(VU_GESTURE_UP, 100, 100);
    int before = m.GetScrollY().offset;
    m.HandleEvent(&outside);
    EXPECT_EQ(m.GetScrollY().offset, before);
}

TEST_F(MultiLine, EditableFieldAsksForFocusOnTouch)
{
    vuChildForm form(0, 0, SW, SH);
    form.SetOption(0x10);
    form.UpdateCoordinates();
    auto* other = new vuMultiLine(0, 60, kW, kH, 0x100, "o");
    auto* m = new vuMultiLine(0, 0, kW, kH, 0x100, "abc");
    form.Add(other);
    form.Add(m);
    form.Reset();
    // Reset focuses other, the first widget added, so the tap has to move the focus.
    ASSERT_EQ(form.GetFocused(), other);
    vuEvent tap = none();
    tap.phase = VU_PHASE_UP;
    tap.gesture = VU_GESTURE_TAP;
    tap.x = 5;
    tap.y = 5;
    // The tap at (5, 5) lies inside m. The form answers 2 and moves the focus there.
    EXPECT_EQ(form.HandleEvent(&tap), 2);
    EXPECT_EQ(form.GetFocused(), m);
}

TEST_F(MultiLine, TapPlacesTheCursor)
{
    vuMultiLine m(0, 0, kW, kH, 0x100, "abc\ndefg");
    m.SetFocusable(1);
    m.Focus();
    m.SetJustify(1 | 4);
    // calculateProperties lays out the lines without drawing, which the tap's hit test needs.
    m.calculateProperties();
    vuEvent tap = none();
    tap.phase = VU_PHASE_UP;
    tap.gesture = VU_GESTURE_TAP;
    tap.x = 2 + 2 * CW + 1; // third cell
    tap.y = 2 + CH + 1;     // second line
    EXPECT_EQ(m.HandleEvent(&tap), 2);
    // Line two begins at index 4, after "abc" and the line feed, so its third cell is 'f' at index
    // 6.
    EXPECT_EQ(m.GetCursorPos(), 6u);
    tap.x = 2 + 7 * CW; // past the end of the first line
    tap.y = 2;
    m.HandleEvent(&tap);
    EXPECT_EQ(m.GetCursorPos(), 2u) << "the first line's last character";
}

TEST_F(MultiLine, CursorKeys)
{
    vuMultiLine m(0, 0, kW, kH, 0x100, "abc\ndefg\nhi");
    m.SetFocusable(1);
    m.Focus();
    m.SetJustify(1);
    m.SetCursorPos(1);
    m.calculateProperties();
    struct Step {
        unsigned char key;
        uint32_t cursor;
    } steps[] = {
        {60, 2}, {60, 2}, {108, 11}, {103, 2}, {59, 1}, {59, 0}, {59, 0},
    };
    // Starting from 1, 60 moves right to 2 and stops there at the end of "abc". 108 jumps to 11,
    // the end of the text. 59 steps left down to 0 and holds there. Every step still answers 2
    // with handled 1.
    for (const Step& s : steps) {
        vuEvent e = key(s.key);
        EXPECT_EQ(m.HandleEvent(&e), 2) << int(s.key);
        EXPECT_EQ(e.handled, 1);
        EXPECT_EQ(m.GetCursorPos(), s.cursor) << int(s.key);
    }
    m.UnFocus();
    vuEvent e = key(60);
    EXPECT_EQ(m.HandleEvent(&e), 0) << "an editable field acts only while active";
}

class MultiTap : public MultiLine {
protected:
    // Each test gets a fresh, empty, editable field that already has the focus, since an editable
    // field acts only while active.
    void SetUp() override
    {
        MultiLine::SetUp();
        field = new vuMultiLine(0, 0, kW, kH, 0x100, "");
        field->SetFocusable(1);
        field->Focus();
    }
    void TearDown() override
    {
        // The fixture owns the field, so it deletes the field before the base tear-down.
        delete field;
        MultiLine::TearDown();
    }
    // press and idle return HandleEvent's result: 2 when the field acted, 0 otherwise.
    int press(unsigned char k)
    {
        vuEvent e = key(k);
        return field->HandleEvent(&e);
    }
    int idle()
    {
        vuEvent e = none();
        return field->HandleEvent(&e);
    }
    vuMultiLine* field = nullptr;
};

TEST_F(MultiTap, SameKeyWithin799msCyclesLettersThenCommitsAfter800)
{
    EXPECT_EQ(press('2'), 2);
    EXPECT_STREQ(field->GetValue(), "2");
    EXPECT_EQ(field->GetCursorPos(), 0u) << "the open letter sits under the cursor";
    // The virtual clock decides the time-out. 799 ms after a press the same key still cycles, here
    // 2 -> A -> B.
    OsTestClockAdvance(799);
    press('2');
    EXPECT_STREQ(field->GetValue(), "A");
    OsTestClockAdvance(799);
    press('2');
    EXPECT_STREQ(field->GetValue(), "B");
    OsTestClockAdvance(799);
    // The 800 ms count restarts at each press, so 799 ms after the last press nothing commits.
    EXPECT_EQ(idle(), 0) << "799 ms: still open";
    OsTestClockAdvance(1);
    // At 800 ms the idle event commits B and moves the cursor past it.
    EXPECT_EQ(idle(), 2);
    EXPECT_EQ(field->GetCursorPos(), 1u);
    EXPECT_EQ(field->GetPendingKey(), 0);

    press('2');
    OsTestClockAdvance(800);
    // The open 2 was already due to commit at 800 ms. This press therefore commits it and opens a
    // fresh 2.
    press('2'); // too late to cycle: a new letter
    EXPECT_STREQ(field->GetValue(), "B22");

    press('3'); // another key commits and types its first letter
    EXPECT_STREQ(field->GetValue(), "B223");
    // The cursor sits on the open 3 at index 3, just as it sat on the first open letter.
    EXPECT_EQ(field->GetCursorPos(), 3u);
}

TEST_F(MultiTap, CarriageReturnLetterBecomesALineBreak)
{
    // Key 0 cycles "0-@_#+=" and a carriage return.
    for (int i = 0; i < 8; ++i)
        press('0');
    // Eight presses reach the eighth letter of key 0's row, the carriage return, which is still
    // open.
    EXPECT_STREQ(field->GetValue(), "\r");
    OsTestClockAdvance(800);
    idle();
    // Committing turns the CR into CR LF, so the cursor ends at 2 and the text lays out as two
    // lines.
    EXPECT_STREQ(field->GetValue(), "\r\n");
    EXPECT_EQ(field->GetCursorPos(), 2u);
    EXPECT_EQ(field->GetLineCount(), 2);

    EXPECT_EQ(press(8), 2);
    EXPECT_STREQ(field->GetValue(), "") << "delete takes CR and LF together";
    EXPECT_EQ(press(8), 0) << "nothing before the cursor";
}

TEST_F(MultiTap, DeleteCommitsTheOpenLetterFirst)
{
    press('4');
    OsTestClockAdvance(100);
    press('4'); // "G" open
    // Delete first commits the open G and then removes it, leaving nothing.
    EXPECT_EQ(press(8), 2);
    EXPECT_STREQ(field->GetValue(), "");
    press('5');
    press('6');
    // Pressing 6 committed 5 and opened 6. Delete commits 6 and removes it, which keeps 5.
    EXPECT_EQ(press(8), 2);
    EXPECT_STREQ(field->GetValue(), "5");
}

TEST_F(MultiTap, MaximumLengthRefusesLettersButNotValues)
{
    field->SetMaxLen(2);
    press('1');
    press('2');
    // Pressing 3 commits the open 2. The 3 is then refused by the length limit but still answers
    // 2, and no letter stays open.
    EXPECT_EQ(press('3'), 2);
    EXPECT_STREQ(field->GetValue(), "12");
    EXPECT_EQ(field->GetPendingKey(), 0);
    // SetValue is not held to the maximum length.
    field->SetValue("longer than two");
    EXPECT_STREQ(field->GetValue(), "longer than two");
}

TEST_F(MultiTap, OnScreenKeyboardCharactersAreCommittedAtOnce)
{
    vuEvent e = none();
    // vkChar carries a character from the on-screen keyboard. It goes in at the cursor without
    // opening a letter.
    e.vkChar = 'x';
    EXPECT_EQ(field->HandleEvent(&e), 2);
    EXPECT_EQ(e.handled, 1);
    EXPECT_STREQ(field->GetValue(), "x");
    EXPECT_EQ(field->GetCursorPos(), 1u);
    EXPECT_EQ(field->GetPendingKey(), 0);
}

TEST_F(MultiTap, ReadOnlyDigitsScrollEditableOnesType)
{
    press('8');
    EXPECT_STREQ(field->GetValue(), "8");
    vuMultiLine ro(0, 0, kW, kH, 0, tenLines().c_str());
    vuEvent e = key('8');
    // The same digit key in a read-only field scrolls the view and leaves the text unchanged.
    EXPECT_EQ(ro.HandleEvent(&e), 2);
    EXPECT_STREQ(ro.GetValue(), tenLines().c_str());
}

TEST_F(MultiTap, TypingPastTheBufferGrowsIt)
{
    field->SetValue(std::string(127, 'a').c_str());
    // 127 characters plus the terminator fill 128 bytes, and 128 spare bytes are added on top.
    EXPECT_EQ(field->GetBufferSize(), 128u + 128u);
    // 200 more characters outrun the 128 spare bytes, so the buffer has to grow during the loop.
    for (int i = 0; i < 200; ++i) {
        vuEvent e = none();
        e.vkChar = 'b';
        field->HandleEvent(&e);
    }
    // 127 + 200 = 327 characters, with the original text kept in front.
    EXPECT_EQ(strlen(field->GetValue()), 327u);
    EXPECT_EQ(std::string(field->GetValue()).substr(127), std::string(200, 'b'));
}

TEST_F(MultiLine, TapOnACentredWrappedLineHitsTheDrawnCell)
{
    // "ab" plus the cursor cell is centred in 8 cells: drawn from x + 2 + 10.
    struct Case {
        int dx;
        uint32_t cursor;
    } cases[] = {{12, 0}, {15, 0}, {17, 1}, {1, 0}};
    // Three cells (12 px) centred in 32 px start 10 in, at x 12. 'a' covers x 12..15 and 'b'
    // covers x 16..19, so x 15 still hits a, x 17 hits b, and x 1, left of the text, goes to 0.
    for (const Case& c : cases) {
        vuMultiLine m(0, 0, kW, kH, 0x101, "ab");
        m.SetFocusable(1);
        m.Focus();
        vuEvent tap = none();
        tap.phase = VU_PHASE_UP;
        tap.gesture = VU_GESTURE_TAP;
        tap.x = c.dx;
        tap.y = 2 + 2 * CH + 1; // the line is centred too: two empty rows above
        EXPECT_EQ(m.HandleEvent(&tap), 2) << c.dx;
        EXPECT_EQ(m.GetCursorPos(), c.cursor) << c.dx;
    }
}

TEST_F(MultiLine, ResetPutsTheCursorAtTheEndAndClosesTheLetter)
{
    vuMultiLine m(0, 0, kW, kH, 0x100, "abc");
    m.SetFocusable(1);
    m.Focus();
    m.SetCursorPos(1);
    vuEvent k = key('2');
    // With the cursor at 1, pressing 2 opens a letter there, so abc becomes a2bc.
    m.HandleEvent(&k);
    ASSERT_EQ(m.GetPendingKey(), '2');
    // Reset commits the open letter, moves the cursor to the end (4) and unfocuses the field.
    m.Reset();
    EXPECT_EQ(m.GetPendingKey(), 0);
    EXPECT_EQ(m.GetCursorPos(), 4u);
    EXPECT_EQ(m.GetFlags() & 0x8, 0) << "the widget base unfocuses";
    EXPECT_STREQ(m.GetValue(), "a2bc");
}

TEST_F(MultiLine, ReleaseOnTheActiveFieldOpensTheFormsKeyboard)
{
    vuChildForm form(0, 0, SW, SH);
    form.SetOption(0x10);
    form.UpdateCoordinates();
    auto* kb = new vuVirtualKeyboard();
    form.SetVirtualKeyboard(kb);
    form.SetVirtualKeyboard(kb); // the same keyboard stays alive
    auto* m = new vuMultiLine(0, 0, kW, kH, 0x100, "abc");
    auto* ro = new vuMultiLine(0, 50, kW, kH, 0, "read only");
    form.Add(m);
    form.Add(ro);
    form.Reset();
    ASSERT_EQ(form.GetFocused(), m);

    vuEvent up = none();
    up.phase = VU_PHASE_UP;
    up.x = 5;
    up.y = 5;
    // A release with no gesture on the focused editable field shows the form's keyboard and
    // answers 2.
    EXPECT_EQ(m->HandleEvent(&up), 2);
    EXPECT_NE(kb->IsActive(), 0);
    up.handled = 0;
    EXPECT_EQ(m->HandleEvent(&up), 0) << "already shown";

    // The keyboard is hidden again, so the read-only check starts from an inactive keyboard.
    kb->Reset();
    // The event is copied from up but moved to y 55, which is inside ro at y 50.
    vuEvent onReadOnly = up;
    onReadOnly.y = 55;
    onReadOnly.handled = 0;
    ro->HandleEvent(&onReadOnly);
    EXPECT_EQ(kb->IsActive(), 0) << "a read-only text needs no keyboard";

    form.SetVirtualKeyboard(new vuVirtualKeyboard()); // the old one is deleted
    EXPECT_NE(form.GetVirtualKeyboard(), kb);
}

// While a letter is pending the strip lies beside the text, maybe over a
// blinking field: an animation step then redraws the whole form, never
// the blinking field alone over the strip.
TEST_F(MultiLine, APendingLetterKeepsAnimationStepsWhole)
{
    vuChildForm form(0, 0, SW, SH);
    form.SetOption(0x10 | 0x40);
    form.ClearOption(0x20);
    auto* m = new vuMultiLine(10, 20, 100, 20, 0x300, "");
    auto* blinking = new vuInput(10, 44, 100, 20, 8, 0x20);
    form.Add(m);
    form.Add(blinking);
    form.Reset();
    ASSERT_EQ(form.GetFocused(), m);
    std::vector<vuForm::Rect> areas;
    // Before any letter is pending, DrawAnimated returns true, so only the animating field is
    // redrawn.
    EXPECT_TRUE(form.DrawAnimated(fb(), areas)) << "no letter: the blinking field alone";
    vuEvent k = key('2');
    ASSERT_EQ(form.HandleEvent(&k), 2);
    areas.clear();
    // Once a letter is pending, DrawAnimated returns false and lists no area, so the whole form is
    // drawn.
    EXPECT_FALSE(form.DrawAnimated(fb(), areas)) << "a letter pending: the whole form";
    EXPECT_TRUE(areas.empty());
}
