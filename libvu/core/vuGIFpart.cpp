#include "vuGIFpart.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

#include "vuFrameBuffer.h"
#include "vuGIF.h"
#include "vuImageIO.h"

using vuimg::Le16;

vuGIFpart::vuGIFpart(int fd, uint32_t& pos, unsigned char gcFlags, unsigned short d, unsigned char tIndex)
    : data(nullptr), dataSize(0), localPalette(nullptr), left(0), top(0), width(0), height(0), flags(0),
      minCodeSize(0), disposal((unsigned char)((gcFlags >> 2) & 7)), transparent((unsigned char)(gcFlags & 1)),
      transparentIndex(tIndex), delay(d), drawFb(nullptr), drawTarget(nullptr)
{
    unsigned char desc[9];
    if (!vuimg::ReadFull(fd, desc, sizeof desc)) {
        pos = 0;
        return;
    }
    pos += sizeof desc;
    left = (unsigned short)Le16(desc);
    top = (unsigned short)Le16(desc + 2);
    width = (unsigned short)Le16(desc + 4);
    height = (unsigned short)Le16(desc + 6);
    flags = desc[8];
    if (flags & 0x80) {
        localPalette = gif_read_palette(fd, 1u << ((flags & 7) + 1), pos);
        if (!localPalette) {
            width = 0;
            pos = 0;
            return;
        }
    }
    if (!vuimg::ReadFull(fd, &minCodeSize, 1)) {
        width = 0;
        pos = 0;
        return;
    }
    pos += 1;
    // Learn the length of the data sub-blocks, then take them whole.
    uint32_t start = pos;
    uint32_t end = pos;
    if (!gif_skip_sub_blocks(fd, end) || lseek(fd, (off_t)start, SEEK_SET) != (off_t)start) {
        pos = 0;
        return;
    }
    uint32_t n = end - start;
    data = (unsigned char*)malloc(n ? n : 1);
    if (!data || !vuimg::ReadFull(fd, data, n)) {
        free(data);
        data = nullptr;
        pos = 0;
        return;
    }
    dataSize = n;
    pos = end;
}

vuGIFpart::~vuGIFpart()
{
    free(data);
    free(localPalette);
}

int vuGIFpart::GetSize() const
{
    int size = (int)sizeof(vuGIFpart) + (int)dataSize;
    if (localPalette)
        size += 2 * (1 << ((flags & 7) + 1));
    return size;
}

namespace {
// PutPixel's store when no Draw of the frame is running.
__attribute__((noinline, cold)) void PutOutsideDraw(vuFrameBuffer* fb, int dx, int dy, unsigned short c)
{
    vuimg::Target t;
    if (vuimg::GetTarget(fb, t) && t.Inside(dx, dy))
        *t.At(dx, dy) = c;
}
} // namespace

int vuGIFpart::PutPixel(unsigned short column, unsigned short row, vuFrameBuffer* fb, unsigned short srcX,
                        unsigned short srcY, short x, short y, unsigned short w, unsigned short h,
                        unsigned short c)
{
    // Offsets into the drawn part; a negative one wraps to a large unsigned.
    const unsigned ox = (unsigned)(left + column - srcX);
    const unsigned oy = (unsigned)(top + row - srcY);
    if (ox >= w || oy >= h)
        return 0;
    const int dx = x + (int)ox;
    const int dy = y + (int)oy;
    const vuimg::Target* t = drawTarget;
    if (t && fb == drawFb) {
        if ((unsigned)dx < (unsigned)t->width && (unsigned)dy < (unsigned)t->height)
            *t->At(dx, dy) = c;
    } else {
        PutOutsideDraw(fb, dx, dy, c);
    }
    return 0;
}

// The LZW dictionary and string stack, shared by every frame: only the
// thread that runs the UI draws.
namespace {
const unsigned kMaxCodes = 4096;
uint16_t g_prefix[kMaxCodes];
// Pixel indexes reach 2047 with the largest minimum code size.
uint16_t g_suffix[kMaxCodes];
uint16_t g_first[kMaxCodes];
// The length of each code's string.
uint16_t g_length[kMaxCodes];
uint16_t g_stack[kMaxCodes + 1];

// Codes from the data sub-blocks, least significant bit first; the length
// bytes are skipped. Running out of data (a short or missing sub-block,
// or the closing zero length) ends the stream.
struct CodeReader {
    const unsigned char* data;
    uint32_t size;
    uint32_t pos;
    unsigned blockLeft;
    uint32_t bits;
    unsigned bitCount;

    int Next(unsigned width)
    {
        while (bitCount < width) {
            if (blockLeft == 0) {
                if (pos >= size || data[pos] == 0)
                    return -1;
                blockLeft = data[pos++];
            }
            if (pos >= size)
                return -1;
            bits |= (uint32_t)data[pos++] << bitCount;
            bitCount += 8;
            --blockLeft;
        }
        int code = (int)(bits & ((1u << width) - 1));
        bits >>= width;
        bitCount -= width;
        return code;
    }
};

// Hands decoded pixels to the frame's PutPixel, which clips them: frame
// column and stored row to frame rows (with interlaced frames reordered).
// Transparent pixels and indexes beyond the palette are left out.
struct PixelSink {
    vuGIFpart* part;
    // PutPixel's arguments besides the pixel's own.
    vuFrameBuffer* fb;
    unsigned short srcX, srcY, w, h;
    short x, y;
    const unsigned short* palette;
    unsigned paletteCount;
    bool transparent;
    unsigned transparentIndex;
    unsigned frameW, frameH;
    bool interlaced;
    // Frame rows from rowEnd on lie below the drawn part or the frame
    // buffer: decoding stops there.
    int rowEnd;
    unsigned col;
    unsigned stored;
    unsigned row;
    unsigned pass;
    bool done;

    void NextRow()
    {
        col = 0;
        ++stored;
        if (stored >= frameH) {
            done = true;
            return;
        }
        if (!interlaced) {
            row = stored;
            if ((int)row >= rowEnd) {
                done = true; // nothing further shows
                return;
            }
        } else {
            static const unsigned kStart[4] = {0, 4, 2, 1};
            static const unsigned kStep[4] = {8, 8, 4, 2};
            row += kStep[pass];
            while (row >= frameH && pass < 3) {
                ++pass;
                row = kStart[pass];
            }
        }
    }

    // Puts the pixel of the given column in the current row.
    void PutAt(unsigned column, unsigned index)
    {
        if (index < paletteCount && !(transparent && index == transparentIndex))
            part->PutPixel((unsigned short)column, (unsigned short)row, fb, srcX, srcY, x, y, w, h, palette[index]);
    }

    // Puts the next pixel.
    void Put(unsigned index)
    {
        PutAt(col, index);
        if (++col >= frameW)
            NextRow();
    }
};

// The first byte of code's string: the root code its prefix links lead
// down to. Every entry records it as it is added (its prefix's first byte),
// so no chain is followed here.
inline unsigned gif_first_code(unsigned code)
{
    return g_first[code];
}

// Adds the dictionary entry that code c implies and puts c's string.
// False on a malformed stream: a code beyond the next free one, or a
// string longer than the dictionary.
bool Expand(unsigned c, unsigned prev, unsigned& next, unsigned endCode, PixelSink& s)
{
    if (c < next) {
        if (next < kMaxCodes) {
            g_prefix[next] = (uint16_t)prev;
            g_suffix[next] = (uint16_t)gif_first_code(c);
            g_first[next] = (uint16_t)gif_first_code(prev);
            g_length[next] = (uint16_t)(g_length[prev] + 1);
            ++next;
        }
    } else if (c == next && next < kMaxCodes) {
        // The string is the previous one plus its own first byte.
        g_prefix[next] = (uint16_t)prev;
        g_suffix[next] = (uint16_t)gif_first_code(prev);
        g_first[next] = (uint16_t)gif_first_code(prev);
        g_length[next] = (uint16_t)(g_length[prev] + 1);
        ++next;
    } else {
        return false;
    }
    // A string that ends before its row does is put in place from its
    // last pixel back, along the prefix links.
    const unsigned n = g_length[c];
    if (s.col + n < s.frameW) {
        unsigned col = s.col + n;
        unsigned k = c;
        while (k > endCode) {
            s.PutAt(--col, g_suffix[k]);
            k = g_prefix[k];
        }
        s.PutAt(--col, k);
        s.col += n;
        return true;
    }
    // Any other is unwound onto the stack, last byte first, and put in order.
    unsigned depth = 0;
    unsigned k = c;
    while (k > endCode) {
        if (depth >= kMaxCodes)
            return false;
        g_stack[depth++] = g_suffix[k];
        k = g_prefix[k];
    }
    g_stack[depth++] = (uint16_t)k;
    while (depth > 0 && !s.done)
        s.Put(g_stack[--depth]);
    return true;
}
} // namespace

int vuGIFpart::Draw(const unsigned short* palette, unsigned paletteCount, unsigned short /*background*/,
                    vuFrameBuffer* fb, unsigned short srcX, unsigned short srcY, short x, short y,
                    unsigned short w, unsigned short h)
{
    if (!data || width == 0 || height == 0)
        return 0;
    if (localPalette) {
        palette = localPalette;
        paletteCount = 1u << ((flags & 7) + 1);
    }
    if (!palette || paletteCount == 0)
        return 0;
    if (minCodeSize == 0 || minCodeSize > 11)
        return 0;

    vuimg::Target t;
    if (!vuimg::GetTarget(fb, t))
        return 0;
    PixelSink s;
    s.part = this;
    s.fb = fb;
    s.srcX = srcX;
    s.srcY = srcY;
    s.w = w;
    s.h = h;
    s.x = x;
    s.y = y;
    s.palette = palette;
    s.paletteCount = paletteCount;
    s.transparent = transparent != 0;
    s.transparentIndex = transparentIndex;
    s.frameW = width;
    s.frameH = height;
    s.interlaced = (flags & 0x40) != 0;
    // Frame pixel (c, r) is picture pixel (left + c, top + r) and lands at
    // frame-buffer pixel (x + left + c - srcX, y + top + r - srcY). Nothing
    // is decoded when no column or no row of the frame shows.
    const int dx0 = x + left - srcX;
    const int dy0 = y + top - srcY;
    const int c0 = std::max({0, srcX - left, -dx0});
    const int c1 = std::min({(int)width, srcX + w - left, t.width - dx0});
    const int r0 = std::max({0, srcY - top, -dy0});
    const int r1 = std::min({(int)height, srcY + h - top, t.height - dy0});
    if (c0 >= c1 || r0 >= r1)
        return 0;
    s.rowEnd = r1;
    s.col = 0;
    s.stored = 0;
    s.row = 0;
    s.pass = 0;
    s.done = false;

    CodeReader in = {data, dataSize, 0, 0, 0, 0};
    const unsigned clear = 1u << minCodeSize;
    const unsigned endCode = clear + 1;
    unsigned codeWidth = minCodeSize + 1u;
    unsigned next = clear + 2;
    int prev = -1;
    for (unsigned i = 0; i < clear; ++i) {
        g_first[i] = (uint16_t)i;
        g_length[i] = 1;
    }

    drawFb = fb;
    drawTarget = &t;
    while (!s.done) {
        int code = in.Next(codeWidth);
        if (code < 0)
            break;
        unsigned c = (unsigned)code;
        if (c == clear) {
            codeWidth = minCodeSize + 1u;
            next = clear + 2;
            prev = -1;
            continue;
        }
        if (c == endCode)
            break;
        if (prev < 0) {
            if (c >= clear)
                break; // the first code after a clear must be a root
            s.Put(c);
        } else {
            if (!Expand(c, (unsigned)prev, next, endCode, s))
                break;
        }
        // The width grows once the next free code needs another bit.
        if (next == (1u << codeWidth) && codeWidth < 12)
            ++codeWidth;
        prev = (int)c;
    }
    drawFb = nullptr;
    drawTarget = nullptr;
    return 0;
}
