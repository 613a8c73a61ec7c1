// JPEG and PNG pictures decoded through libjpeg and libpng on every draw.
#include <gtest/gtest.h>

#include <png.h>
#include <stdio.h>
// jpeglib.h needs FILE declared first.
#include <jpeglib.h>

#include <cstdlib>
#include <string>

#include "image_fixtures.h"
#include "vuImage.h"
#include "vuJPG.h"
#include "vuPNG.h"

using namespace imgtest;

namespace {


// Builds w x h colours in row-major order, top row first. Red rises 8 per column from 40, green
// rises 9 per row from 60, and blue falls by 3 per column and 2 per row from 200. Pixel (2, 1),
// for example, is {56, 69, 192}. The changes are smooth, so lossy JPEG errors stay small. In
// RGB565 each column gets its own red step and each row its own green step, so no two pixels pack
// to the same value.
std::vector<Rgb8> Gradient(int w, int h)
{
    std::vector<Rgb8> px;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px.push_back(Rgb8{(uint8_t)(40 + x * 8), (uint8_t)(60 + y * 9), (uint8_t)(200 - x * 3 - y * 2)});
    return px;
}

// RGB565 colours equal within tol steps per channel.
::testing::AssertionResult Near(uint16_t got, uint16_t want, int tol)
{
    // Each channel is compared in its own RGB565 units: 0..31 for red and blue, 0..63 for green. A
    // tolerance of 2 accepts, for example, green 33 against 31 but not 34.
    int dr = std::abs((got >> 11) - (want >> 11));
    int dg = std::abs(((got >> 5) & 63) - ((want >> 5) & 63));
    int db = std::abs((got & 31) - (want & 31));
    if (dr <= tol && dg <= tol && db <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hex << got << " is not near " << want;
}

} // namespace

// The same bytes are loaded twice, once from memory and once from a file. Both images must decode
// to the same size and draw within tolerance.
TEST(JPEG, ColourPictureWithinTolerance)
{
    TempDir dir;
    for (bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "progressive" : "baseline");
        auto px = Gradient(16, 12);
        // Quality 100 keeps the lossy error within the two RGB565 steps Near allows.
        auto bytes = MakeJpeg(16, 12, px, 100, false, progressive);
        vuImage* fromData = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "jpg");
        // The file name has an upper-case extension. The type string given to CreateFromData must
        // be exactly "jpg", as the refusal test below expects.
        vuImage* fromFile = vuImage::CreateFromFile(dir.Write("p.JPG", bytes).c_str());
        // Both images are checked before either is destroyed. If one of them failed to load, the
        // ASSERT leaves the loop before the other is destroyed.
        for (vuImage* img : {fromData, fromFile}) {
            ASSERT_NE(img, nullptr);
            EXPECT_EQ(img->GetWidth(), 16);
            EXPECT_EQ(img->GetHeight(), 12);
            // The transparent colour plays no part for JPEG pictures.
            img->SetTransparentColor(Rgb(px[0].r, px[0].g, px[0].b));
            MemFrameBuffer fb(20, 14, 0, kPaper);
            // The arguments are the source corner (0, 0), the target corner (2, 1), and a 16 x 12
            // size. The frame is 20 x 14, so the paper margins are 2 columns left, 2 columns
            // right, 1 row top and 1 row bottom.
            ASSERT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 2, 1, 16, 12), 0);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 20; ++x) {
                    // Frame pixel (x, y) shows picture pixel (x - 2, y - 1); frame (2, 1) shows
                    // picture (0, 0). Anything outside 0..15 by 0..11 must still be paper.
                    int ix = x - 2, iy = y - 1;
                    if (ix < 0 || iy < 0 || ix >= 16 || iy >= 12)
                        ASSERT_EQ(fb.At(x, y), kPaper);
                    else {
                        const Rgb8& c = px[iy * 16 + ix];
                        ASSERT_TRUE(Near(fb.At(x, y), Rgb(c.r, c.g, c.b), 2)) << x << "," << y;
                    }
                }
            vuImage::Destroy(img);
        }
    }
}

// The source starts at (3, 10) with a width of 8, but only 5 picture columns remain past column 3.
// The draw is therefore clipped to 5 x 5, although the frame could hold the whole picture.
TEST(JPEG, DrawsOnlyTheRowsAsked)
{
    auto px = Gradient(8, 20);
    auto bytes = MakeJpeg(8, 20, px, 100);
    vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "jpg");
    ASSERT_NE(img, nullptr);
    MemFrameBuffer fb(8, 20, 0, kPaper);
    ASSERT_EQ(img->Draw(&fb, fb.Port(), 3, 10, 0, 0, 8, 5), 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 8; ++x) {
            if (y < 5 && x < 5) {
                // Frame (x, y) shows picture (3 + x, 10 + y). Frame (0, 0), for example, shows
                // picture pixel 83 in row-major order.
                const Rgb8& c = px[(10 + y) * 8 + 3 + x];
                EXPECT_TRUE(Near(fb.At(x, y), Rgb(c.r, c.g, c.b), 2)) << x << "," << y;
            } else {
                EXPECT_EQ(fb.At(x, y), kPaper) << x << "," << y;
            }
        }
    vuImage::Destroy(img);
}

// Only three-component colour JPEGs given the exact type "jpg" load. A grey picture, bytes that
// are not JPEG, and the spellings "JPG" and "jpeg" each give nullptr.
TEST(JPEG, GreyPicturesAndGarbageAreRefused)
{
    auto grey = MakeJpeg(8, 8, Gradient(8, 8), 90, true);
    EXPECT_EQ(vuImage::CreateFromData(grey.data(), (unsigned)grey.size(), "jpg"), nullptr);
    // sizeof includes the closing NUL, so 21 bytes are passed.
    const unsigned char junk[] = "not a picture at all";
    EXPECT_EQ(vuImage::CreateFromData(junk, sizeof junk, "jpg"), nullptr);
    auto colour = MakeJpeg(8, 8, Gradient(8, 8));
    EXPECT_EQ(vuImage::CreateFromData(colour.data(), (unsigned)colour.size(), "JPG"), nullptr);
    EXPECT_EQ(vuImage::CreateFromData(colour.data(), (unsigned)colour.size(), "jpeg"), nullptr);
}

TEST(JPEG, CutShortOrDamagedNeverFails)
{
    // Cut inside the scan data the picture still loads and draws what
    // decoded; cut inside the header it is refused. Damaged bytes anywhere
    // give one or the other, never a crash or a message.
    auto bytes = MakeJpeg(24, 16, Gradient(24, 16), 80);
    // Counts the damaged copies that still load. The final check needs at least one, so the draw
    // path below is exercised at all.
    int loaded = 0;
    // For every offset n from 1 up to the last byte, three copies are tried. One is cut to n
    // bytes. One has byte n XOR-ed with 0x55. One has byte n set to 0xFF, the JPEG marker prefix.
    // Byte 0 is never damaged, and n stays below the size, so b[n] is always in range.
    for (size_t n = 1; n < bytes.size(); ++n) {
        for (int variant = 0; variant < 3; ++variant) {
            std::vector<uint8_t> b = bytes;
            if (variant == 0)
                b.resize(n);
            else
                b[n] = variant == 1 ? (uint8_t)(b[n] ^ 0x55) : 0xFF;
            vuImage* img = vuImage::CreateFromData(b.data(), (unsigned)b.size(), "jpg");
            if (!img)
                continue;
            ++loaded;
            // The frame buffer is exactly 24 x 16 with no spare memory, so an out-of-range write
            // from a partly decoded picture shows under AddressSanitizer. Only the return code is
            // checked.
            MemFrameBuffer fb(24, 16);
            EXPECT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 0, 0, 24, 16), 0) << n;
            vuImage::Destroy(img);
        }
    }
    EXPECT_GT(loaded, 0);
}

TEST(JPEG, DrawResults)
{
    auto bytes = MakeJpeg(4, 4, Gradient(4, 4));
    vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "jpg");
    ASSERT_NE(img, nullptr);
    MemFrameBuffer fb(4, 4);
    // A null frame buffer gives -4.
    EXPECT_EQ(img->Draw(nullptr, fb.Port(), 0, 0, 0, 0, 4, 4), -4);
    // DropMemory clears only the base class's frameBuffer pointer. The draw must then give -5
    // rather than write through it.
    fb.DropMemory();
    EXPECT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 0, 0, 4, 4), -5);
    vuImage::Destroy(img);
}

namespace {

// Pixels of a PNG test picture and how each should show: the colour, or
// kPaper where it is left out.
struct PngCase {
    // A label for SCOPED_TRACE.
    const char* what;
    PngSpec picture;
    // Holds width x height RGB565 values, row-major and top row first. They are compared exactly,
    // because PNG is lossless.
    std::vector<uint16_t> expect;
};

// Sets only the size, colour type and bit depth. Callers fill rows, palette, trns and key.
PngCase NewCase(const char* what, int w, int h, int colorType, int bitDepth = 8)
{
    PngCase c{what, {}, {}};
    c.picture.width = w;
    c.picture.height = h;
    c.picture.colorType = colorType;
    c.picture.bitDepth = bitDepth;
    return c;
}

PngCase Rgb8Case(bool interlaced)
{
    // The 11 x 9 size is not a multiple of 8, so with Adam7 interlacing the last block column and
    // the last block row are partial. Each pixel is 3 bytes.
    PngCase c = NewCase(interlaced ? "RGB interlaced" : "RGB", 11, 9, PNG_COLOR_TYPE_RGB);
    c.picture.interlaced = interlaced;
    for (const Rgb8& p : Gradient(11, 9)) {
        c.picture.rows.insert(c.picture.rows.end(), {p.r, p.g, p.b});
        c.expect.push_back(Rgb(p.r, p.g, p.b));
    }
    return c;
}

PngCase RgbaCase(bool interlaced)
{
    // Alphas cycle 0, 49, 50, 255, 128 by pixel index. The expectation gives a threshold rather
    // than blending: alpha 49 or less leaves paper, and 50 or more draws the full colour. Index 6
    // (alpha 49), for example, stays paper, while index 7 (alpha 50) is drawn.
    PngCase c = NewCase(interlaced ? "RGBA interlaced" : "RGBA", 10, 9, PNG_COLOR_TYPE_RGB_ALPHA);
    c.picture.interlaced = interlaced;
    auto g = Gradient(10, 9);
    for (size_t i = 0; i < g.size(); ++i) {
        const uint8_t alphas[] = {0, 49, 50, 255, 128};
        uint8_t a = alphas[i % 5];
        c.picture.rows.insert(c.picture.rows.end(), {g[i].r, g[i].g, g[i].b, a});
        c.expect.push_back(a <= 49 ? kPaper : Rgb(g[i].r, g[i].g, g[i].b));
    }
    return c;
}

PngCase PaletteCase(int depth, bool withAlpha)
{
    // The palette has 1 << depth entries: 16 for 4 bits and 4 for 2 bits. Entry i is {16i, 255 -
    // 16i, 9i}.
    const int w = 7, h = 3, n = 1 << depth;
    PngCase c = NewCase(withAlpha ? "palette with tRNS" : depth == 4 ? "4-bit palette" : "2-bit palette", w, h,
                        PNG_COLOR_TYPE_PALETTE, depth);
    for (int i = 0; i < n; ++i)
        c.picture.palette.push_back(Rgb8{(uint8_t)(i * 16), (uint8_t)(255 - i * 16), (uint8_t)(i * 9)});
    if (withAlpha)
        c.picture.trns = {0, 255, 20};
    // Row length in bytes is rounded up. 7 pixels at 4 bits take (28 + 7) / 8 = 4 bytes, and at 2
    // bits they take 2 bytes.
    const int rowBytes = (w * depth + 7) / 8;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row(rowBytes, 0);
        for (int x = 0; x < w; ++x) {
            // Each row's indexes are shifted by 3, so that rows differ.
            int idx = (x + y * 3) % n;
            // Packs pixels from the most significant bits down. At depth 4, x = 0 goes to the high
            // nibble of byte 0 (shift 4) and x = 1 to the low nibble (shift 0). At depth 2, x = 3
            // lands at byte 0, shift 0.
            row[x * depth / 8] |= (uint8_t)(idx << (8 - depth - (x * depth) % 8));
            bool hidden = withAlpha && (idx == 0 || idx == 2);
            const Rgb8& p = c.picture.palette[idx];
            c.expect.push_back(hidden ? kPaper : Rgb(p.r, p.g, p.b));
        }
        c.picture.rows.insert(c.picture.rows.end(), row.begin(), row.end());
    }
    return c;
}

PngCase GreyCase(int type, int depth)
{
    // A width of 9 makes a 1-bit row take two bytes, the second holding a single pixel.
    const int w = 9, h = 4;
    PngCase c = NewCase(type == PNG_COLOR_TYPE_GRAY
                            ? (depth == 1 ? "1-bit grey" : depth == 16 ? "16-bit grey" : "8-bit grey")
                            : "grey with alpha",
                        w, h, type, depth);
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        uint8_t bits = 0;
        for (int x = 0; x < w; ++x) {
            // The level peaks at 8 * 28 + 3 * 5 = 239, which fits a byte.
            uint8_t v = (uint8_t)(x * 28 + y * 5);
            if (depth == 1) {
                // A checkerboard of black and white. A 1-bit grey 1 scales to 255, which Rgb packs
                // as 0xFFFF.
                int on = (x + y) & 1;
                if (on)
                    bits |= (uint8_t)(0x80 >> (x % 8));
                // A byte is flushed after every eighth pixel and at the row's end. Pixel 8
                // therefore writes a second byte holding only bit 0x80.
                if (x % 8 == 7 || x == w - 1) {
                    row.push_back(bits);
                    bits = 0;
                }
                c.expect.push_back(on ? 0xFFFF : 0);
                continue;
            }
            row.push_back(v);
            // A 16-bit sample is big-endian. The expectation uses only the high byte v, so the low
            // 0x5A must not change the colour.
            if (depth == 16)
                row.push_back(0x5A);
            uint8_t a = 255;
            if (type == PNG_COLOR_TYPE_GRAY_ALPHA) {
                // Column 3 has alpha 10, at or below the 49 threshold, so it shows paper. Every
                // other pixel, at alpha 200, is drawn.
                a = x == 3 ? 10 : 200;
                row.push_back(a);
            }
            c.expect.push_back(a <= 49 ? kPaper : Rgb(v, v, v));
        }
        c.picture.rows.insert(c.picture.rows.end(), row.begin(), row.end());
    }
    return c;
}

PngCase Rgb16Case()
{
    // The 16-bit channels take their high bytes from the gradient and have low bytes 0x11, 0x22
    // and 0x33. The expected colour comes from the high bytes alone.
    PngCase c = NewCase("16-bit RGB", 5, 4, PNG_COLOR_TYPE_RGB, 16);
    for (const Rgb8& p : Gradient(5, 4)) {
        c.picture.rows.insert(c.picture.rows.end(), {p.r, 0x11, p.g, 0x22, p.b, 0x33});
        c.expect.push_back(Rgb(p.r, p.g, p.b));
    }
    return c;
}

// Grey and RGB pictures whose tRNS names a key colour: the key's pixels
// are left out as palette pictures' transparent entries are, and every other
// pixel is drawn, also one a step off the key in its last channel, which
// RGB565 (or the high byte of 16 bits) shows as the key's colour.
PngCase KeyedRgbCase(int depth)
{
    const int w = 6, h = 3;
    PngCase c = NewCase(depth == 16 ? "16-bit RGB with a key colour" : "8-bit RGB with a key colour", w, h,
                        PNG_COLOR_TYPE_RGB, depth);
    // The shift is 8 for 16-bit pictures and 0 for 8-bit ones. The key is {0x50, 0x78, 0xC8} at 8
    // bits, or {0x5011, 0x7822, 0xC833} at 16 bits.
    const int shift = depth - 8;
    const uint16_t key[3] = {(uint16_t)(0x50 << shift | (depth == 16 ? 0x11 : 0)),
                             (uint16_t)(0x78 << shift | (depth == 16 ? 0x22 : 0)),
                             (uint16_t)(0xC8 << shift | (depth == 16 ? 0x33 : 0))};
    c.picture.key = {key[0], key[1], key[2]};
    for (int i = 0; i < w * h; ++i) {
        uint16_t px[3] = {key[0], key[1], key[2]};
        // Blue 0xC9 against the key's 0xC8 both give 25 after >> 3, and at 16 bits 0xC834 has the
        // key's high byte. The pixel looks like the key but must still be drawn.
        if (i % 3 == 1)
            px[2] += 1; // a step off the key
        if (i % 3 == 2) {
            // Unrelated colours. For i up to 17 these stay within a byte before the shift: i * 11
            // reaches 187 and 255 - i * 7 goes down to 136.
            px[0] = (uint16_t)((i * 11) << shift);
            px[1] = (uint16_t)((255 - i * 7) << shift);
            px[2] = (uint16_t)((i * 5) << shift);
        }
        for (uint16_t v : px) {
            // The high byte is written first, as PNG stores 16-bit samples.
            if (depth == 16)
                c.picture.rows.push_back((uint8_t)(v >> 8));
            c.picture.rows.push_back((uint8_t)v);
        }
        // Keyed pixels (i % 3 == 0) expect paper. Others take the top byte of each channel, which
        // is exactly the pixel's value at 8 bits.
        c.expect.push_back(i % 3 == 0 ? kPaper : Rgb(px[0] >> shift, px[1] >> shift, px[2] >> shift));
    }
    return c;
}

PngCase KeyedGreyCase(int depth)
{
    const int w = 8, h = 2;
    PngCase c = NewCase(depth == 4 ? "4-bit grey with a key colour" : "8-bit grey with a key colour", w, h,
                        PNG_COLOR_TYPE_GRAY, depth);
    // At 4 bits the 16 pixels take values 0..15, so the key 5 and its neighbours 4 and 6 all
    // appear. At 8 bits, i * 13 for i = 2, 5, 8, 11 and 14 never equals 0x5A, so only every third
    // pixel is keyed.
    const uint16_t key = depth == 4 ? 5 : 0x5A;
    c.picture.key = {key};
    for (int i = 0; i < w * h; ++i) {
        uint8_t v;
        if (depth == 4)
            v = (uint8_t)i; // 0 to 15: the key and both its neighbours
        else
            v = (uint8_t)(i % 3 == 0 ? key : i % 3 == 1 ? key + 1 : i * 13);
        if (depth == 4) {
            // Two 4-bit pixels share a byte, the even one in the high nibble. The width of 8 is
            // even, so no row ends in a half-filled byte.
            if (i % 2 == 0)
                c.picture.rows.push_back((uint8_t)(v << 4));
            else
                c.picture.rows.back() |= v;
        } else {
            c.picture.rows.push_back(v);
        }
        // A 4-bit level scales to 8 bits by multiplying by 17, so 15 becomes 255 and 4 becomes 68.
        const unsigned level = depth == 4 ? v * 17u : v;
        c.expect.push_back(v == key ? kPaper : Rgb(level, level, level));
    }
    return c;
}

std::vector<PngCase> AllPngCases()
{
    // Sixteen cases covering each colour type, the bit depths in use, Adam7 interlacing, alpha,
    // palette tRNS and key-colour tRNS.
    return {Rgb8Case(false),
            Rgb8Case(true),
            RgbaCase(false),
            RgbaCase(true),
            PaletteCase(4, false),
            PaletteCase(2, false),
            PaletteCase(4, true),
            GreyCase(PNG_COLOR_TYPE_GRAY, 8),
            GreyCase(PNG_COLOR_TYPE_GRAY, 1),
            GreyCase(PNG_COLOR_TYPE_GRAY, 16),
            GreyCase(PNG_COLOR_TYPE_GRAY_ALPHA, 8),
            Rgb16Case(),
            KeyedRgbCase(8),
            KeyedRgbCase(16),
            KeyedGreyCase(4),
            KeyedGreyCase(8)};
}

} // namespace

TEST(PNG, EveryKindDrawsExactPixels)
{
    TempDir dir;
    for (const PngCase& c : AllPngCases()) {
        SCOPED_TRACE(c.what);
        auto bytes = MakePng(c.picture);
        // An empty vector here would give no picture to test.
        ASSERT_FALSE(bytes.empty());
        vuImage* fromData = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "png");
        vuImage* fromFile = vuImage::CreateFromFile(dir.Write("p.png", bytes).c_str());
        for (vuImage* img : {fromData, fromFile}) {
            ASSERT_NE(img, nullptr);
            const int w = c.picture.width, h = c.picture.height;
            EXPECT_EQ(img->GetWidth(), w);
            EXPECT_EQ(img->GetHeight(), h);
            // The picture is drawn at (1, 2) on a (w + 3) x (h + 2) frame. That leaves 1 paper
            // column on the left, 2 on the right and 2 paper rows on top, and the picture reaches
            // the bottom row.
            MemFrameBuffer fb((unsigned short)(w + 3), (unsigned short)(h + 2), 0, kPaper);
            ASSERT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 1, 2, (unsigned short)w, (unsigned short)h), 0);
            for (int y = 0; y < h + 2; ++y)
                for (int x = 0; x < w + 3; ++x) {
                    int ix = x - 1, iy = y - 2;
                    bool inside = ix >= 0 && iy >= 0 && ix < w && iy < h;
                    // Unlike the JPEG test, this compares pixels exactly.
                    ASSERT_EQ(fb.At(x, y), inside ? c.expect[iy * w + ix] : kPaper) << x << "," << y;
                }
            vuImage::Destroy(img);
        }
    }
}

TEST(PNG, PartOfThePictureAndTransparentColour)
{
    for (bool interlaced : {false, true}) {
        PngCase c = Rgb8Case(interlaced);
        auto bytes = MakePng(c.picture);
        vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "png");
        ASSERT_NE(img, nullptr);
        // The key is the RGB565 colour of picture pixel (5, 4). Gradient colours are all distinct
        // in RGB565, so it is the only pixel hidden.
        const uint16_t key = c.expect[4 * 11 + 5];
        img->SetTransparentColor(key);
        MemFrameBuffer fb(6, 3, 0, kPaper);
        // Picture part from (4, 3), 6 x 3, at the frame buffer's corner.
        ASSERT_EQ(img->Draw(&fb, fb.Port(), 4, 3, 0, 0, 6, 3), 0);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                uint16_t want = c.expect[(3 + y) * 11 + 4 + x];
                EXPECT_EQ(fb.At(x, y), want == key ? kPaper : want) << x << "," << y;
            }
        vuImage::Destroy(img);
    }
}

TEST(PNG, CutShortOrDamagedNeverFails)
{
    // The three cases cover plain RGB, interlaced RGBA and a palette with tRNS.
    for (const PngCase& c : {Rgb8Case(false), RgbaCase(true), PaletteCase(4, true)}) {
        SCOPED_TRACE(c.what);
        auto bytes = MakePng(c.picture);
        // Unlike the JPEG loop, n starts at 0, so an empty buffer is tried. The damage variants
        // are XOR with 0x41 or setting the byte to 0x00.
        for (size_t n = 0; n < bytes.size(); ++n) {
            for (int variant = 0; variant < 3; ++variant) {
                std::vector<uint8_t> b = bytes;
                if (variant == 0)
                    b.resize(n);
                else
                    b[n] = variant == 1 ? (uint8_t)(b[n] ^ 0x41) : 0x00;
                vuImage* img = vuImage::CreateFromData(b.data(), (unsigned)b.size(), "png");
                // The 8-byte signature plus IHDR's length, type, 13 data bytes and CRC make 8 + 4
                // + 4 + 13 + 4 = 33 bytes. Any cut shorter than that must be refused.
                if (n < 33 && variant == 0) { // no complete header chunk
                    EXPECT_EQ(img, nullptr) << n;
                }
                if (!img)
                    continue;
                // The frame is sized from what was loaded, because damaged header bytes that still
                // load may report another size.
                MemFrameBuffer fb(img->GetWidth(), img->GetHeight());
                EXPECT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 0, 0, img->GetWidth(), img->GetHeight()), 0) << n;
                vuImage::Destroy(img);
            }
        }
    }
}

TEST(PNG, CutInsideTheDataDrawsTheRowsBefore)
{
    // Rows of 600 distinct bytes compress poorly, so a cut in the middle of
    // the data leaves the first rows decodable.
    PngSpec s;
    // 200 x 20 RGB gives 12000 bytes of row data.
    s.width = 200;
    s.height = 20;
    s.colorType = PNG_COLOR_TYPE_RGB;
    uint32_t v = 12345;
    for (int i = 0; i < 200 * 20 * 3; ++i) {
        // A linear congruential step, so the same bytes come out on every run. Taking bits 16 and
        // up avoids the step's poorly varying low bits.
        v = v * 1103515245u + 12345u;
        s.rows.push_back((uint8_t)(v >> 16));
    }
    auto bytes = MakePng(s);
    // Halving the file leaves the first rows' compressed data whole and drops the end.
    bytes.resize(bytes.size() / 2);
    vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "png");
    ASSERT_NE(img, nullptr);
    MemFrameBuffer fb(200, 20, 0, kPaper);
    EXPECT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 0, 0, 200, 20), 0);
    // The first pixel comes from the first three row bytes and must be exact. The last pixel (199,
    // 19) lies past the cut and stays paper.
    EXPECT_EQ(fb.At(0, 0), Rgb(s.rows[0], s.rows[1], s.rows[2]));
    EXPECT_EQ(fb.At(199, 19), kPaper);
    vuImage::Destroy(img);
}

TEST(PNG, ReadDataNeverPassesTheEnd)
{
    auto bytes = MakePng(Rgb8Case(false).picture);
    // Constructs the decoder directly to reach its header fields and its byte reader. Width 11,
    // RGB and depth 8 come from Rgb8Case's IHDR.
    vuPNG png(bytes.data(), (unsigned)bytes.size());
    ASSERT_EQ(png.GetWidth(), 11);
    EXPECT_EQ(png.GetColorType(), PNG_COLOR_TYPE_RGB);
    EXPECT_EQ(png.GetBitDepth(), 8);
    // Rewind puts the read position back at the first byte, so the next read returns the
    // signature.
    png.Rewind();
    // One byte larger than the file and filled with 0xEE.
    std::vector<uint8_t> buf(bytes.size() + 1, 0xEE);
    EXPECT_EQ(png.ReadData(buf.data(), 8), 0);
    EXPECT_EQ(0, memcmp(buf.data(), bytes.data(), 8));
    // After 8 bytes only size - 8 remain. Asking for size - 7 must fail with -1. If it copied from
    // offset 8, buf[0] would change from bytes[0].
    EXPECT_EQ(png.ReadData(buf.data(), (unsigned)bytes.size() - 7), -1);
    EXPECT_EQ(buf[0], bytes[0]); // nothing copied
    // Exactly the remaining bytes succeed and reach the end. Any further read, even of one byte,
    // gives -1.
    EXPECT_EQ(png.ReadData(buf.data(), (unsigned)bytes.size() - 8), 0);
    EXPECT_EQ(png.ReadData(buf.data(), 1), -1);
}

TEST(PNG, DrawResults)
{
    auto bytes = MakePng(Rgb8Case(false).picture);
    vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "png");
    MemFrameBuffer fb(4, 4);
    // The same results as for JPEG: -4 for a null frame buffer, then -5 once the pixel memory is
    // dropped.
    EXPECT_EQ(img->Draw(nullptr, fb.Port(), 0, 0, 0, 0, 4, 4), -4);
    fb.DropMemory();
    EXPECT_EQ(img->Draw(&fb, fb.Port(), 0, 0, 0, 0, 4, 4), -5);
    vuImage::Destroy(img);
}

// ---- JPEG pixels against the library's own RGB decode ----------------------

namespace {

// A JPEG of random-ish colours with the given sampling of the luma
// component (2 x 2 is what cameras and most tools write).
std::vector<uint8_t> EncodeJpeg(int w, int h, int hSamp, int vSamp, bool progressive, unsigned seed)
{
    // Red is a column ramp plus 0..15 of noise from the seed's top 4 bits. Green is a row ramp and
    // blue is the seed's top byte, so blocks hold detail that sampling changes.
    std::vector<uint8_t> rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            rgb.push_back((uint8_t)(x * 255 / w + (seed >> 28)));
            rgb.push_back((uint8_t)(y * 255 / h));
            rgb.push_back((uint8_t)(seed >> 24));
        }
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    // With out null, libjpeg allocates the output with malloc and sets out and size at finish. The
    // buffer is released with free below.
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = (JDIMENSION)w;
    cinfo.image_height = (JDIMENSION)h;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // jpeg_set_defaults reads in_color_space, so the colour space must be set first. It also
    // resets the sampling factors, which is why they are written after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 80, TRUE);
    cinfo.comp_info[0].h_samp_factor = hSamp;
    cinfo.comp_info[0].v_samp_factor = vSamp;
    // Replaces the single sequential scan with a progressive scan script. It must come after
    // jpeg_set_defaults.
    if (progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        // Hands libjpeg one row at a time, found from next_scanline with 3 bytes per pixel.
        JSAMPROW row = &rgb[(size_t)cinfo.next_scanline * w * 3];
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // Copies the result into a vector before freeing libjpeg's buffer.
    std::vector<uint8_t> bytes(out, out + size);
    free(out);
    return bytes;
}

// The picture as the library decodes it to RGB, each channel's top bits
// packed into RGB565.
std::vector<uint16_t> ReferenceJpeg(const std::vector<uint8_t>& bytes, int* w, int* h)
{
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, bytes.data(), (unsigned long)bytes.size());
    jpeg_read_header(&cinfo, TRUE);
    // Without other settings, a three-component JPEG decodes to RGB, 3 bytes per pixel.
    jpeg_start_decompress(&cinfo);
    *w = (int)cinfo.output_width;
    *h = (int)cinfo.output_height;
    std::vector<uint16_t> px;
    std::vector<uint8_t> row((size_t)*w * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW r = row.data();
        jpeg_read_scanlines(&cinfo, &r, 1);
        for (int x = 0; x < *w; ++x)
            px.push_back((uint16_t)((row[x * 3] >> 3) << 11 | (row[x * 3 + 1] >> 2) << 5 | row[x * 3 + 2] >> 3));
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return px;
}

} // namespace

// Whole pictures and parts of them, on frame buffers whose rows are longer
// than the screen is wide: every drawn pixel is the library's RGB decode
// packed into RGB565, and nothing else changes.
TEST(JPEG, PixelsAreTheLibrarysRgbPacked)
{
    struct Pic {
        int w, h, hSamp, vSamp;
        bool progressive;
    } pics[] = {{37, 29, 2, 2, false}, {64, 48, 2, 1, false}, {33, 17, 1, 1, true}, {1, 1, 2, 2, false},
                {50, 40, 2, 2, true}};
    unsigned seed = 7;
    for (const Pic& p : pics) {
        SCOPED_TRACE(std::to_string(p.w) + "x" + std::to_string(p.h) + " sampling " + std::to_string(p.hSamp) + "x" +
                     std::to_string(p.vSamp) + (p.progressive ? " progressive" : ""));
        auto bytes = EncodeJpeg(p.w, p.h, p.hSamp, p.vSamp, p.progressive, seed++);
        int w = 0, h = 0;
        std::vector<uint16_t> ref = ReferenceJpeg(bytes, &w, &h);
        // Only the width is checked here. The height is used through p.h below.
        ASSERT_EQ(w, p.w);
        vuImage* img = vuImage::CreateFromData(bytes.data(), (unsigned)bytes.size(), "jpg");
        ASSERT_NE(img, nullptr);
        struct Part {
            int srcX, srcY, x, y, w, h;
        } parts[] = {{0, 0, 0, 0, p.w, p.h},         {0, 0, 3, 2, p.w, p.h},
                     {0, p.h / 3, 1, 0, p.w, p.h},    {p.w / 2, 0, 0, 4, p.w, p.h / 2 + 1},
                     {1, 1, -2, -3, p.w - 1, p.h - 1}, {0, 0, 70, 50, p.w, p.h}};
        for (const Part& part : parts) {
            SCOPED_TRACE("part " + std::to_string(part.srcX) + "," + std::to_string(part.srcY) + " at " +
                         std::to_string(part.x) + "," + std::to_string(part.y));
            // A pitch of 96 leaves 16 unused pixels after each 80-pixel row. A drawer that stepped
            // rows by the width would put pixels on the wrong rows.
            MemFrameBuffer fb(80, 60, 96, kPaper);
            ASSERT_EQ(img->Draw(&fb, fb.Port(), (unsigned short)part.srcX, (unsigned short)part.srcY,
                                (short)part.x, (short)part.y, (unsigned short)part.w, (unsigned short)part.h),
                      0);
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 80; ++x) {
                    // Frame (x, y) shows picture (x - part.x + srcX, y - part.y + srcY). For the
                    // negative part, frame (0, 0) shows picture (1 + 2, 1 + 3) = (3, 4).
                    const int ix = x - part.x + part.srcX, iy = y - part.y + part.srcY;
                    // A pixel is drawn only inside the asked rectangle and inside the picture. For
                    // a 37 x 29 picture with part {18, 0, 0, 4, 37, 15}, columns 0..18 and rows
                    // 4..18 are drawn, and the rest stays paper.
                    const bool drawn = x >= part.x && y >= part.y && x < part.x + part.w && y < part.y + part.h &&
                                       ix < p.w && iy < p.h;
                    ASSERT_EQ(fb.At(x, y), drawn ? ref[(size_t)iy * p.w + ix] : kPaper) << x << "," << y;
                }
        }
        vuImage::Destroy(img);
    }
}
