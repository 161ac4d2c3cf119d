/*
 * Turns one plain kind of PNG into a 32-bit ARGB surface, or just reports its size. Both entry
 * points go through readChunks, which checks the container and fills in a SimpleHeader; the
 * decoder also has it gather the compressed stream, then inflates that in one call into a single
 * buffer. Rows are unfiltered in place in that buffer from top to bottom, because a filter may
 * refer to the finished row above, and then packed into the surface. A check that fails gives
 * false or null without a message.
 */
#include "platform/stage/PngDecoder.h"

#include <SDL.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qh {

namespace {

constexpr uint8_t kSignature[8] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };

// Reads byte by byte, so p needs no alignment and the host's byte order does not matter: 00 00 01
// 00 gives 256.
uint32_t bigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

uint8_t paeth(int a, int b, int c)
{
    // Worked in int because the estimate can leave the byte range. With a = 100, b = 50, c = 60 it
    // is 90, at distances 10, 40 and 30, so a is chosen. Ties go to a, then b; another order would
    // give different pixels.
    int p = a + b - c;
    int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return uint8_t(a);
    return uint8_t(pb <= pc ? b : c);
}

// Undoes one row's filter in place; prior is the row above, already undone (null for the first).
// "Up", the artwork's usual filter, is undone sixteen bytes at a time.
bool unfilter(uint8_t filter, uint8_t* row, const uint8_t* prior, size_t length, size_t bpp)
{
    switch (filter) {
    case 0:
        return true;
    case 1:
        // The first pixel has no left neighbour and stays as it is. The loop must run forward,
        // since each byte adds one that is already undone.
        for (size_t i = bpp; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - bpp]);
        return true;
    case 2:
        // Without a row above, the missing bytes count as zero and the row is already right.
        if (prior) {
            size_t i = 0;
#if defined(__SSE2__)
            // The byte-wise add wraps at 256 just as the scalar loop does. Loads are unaligned
            // because rows start one byte past their filter byte. A 40-byte row takes two blocks
            // here and leaves 8 bytes to the loop below.
            for (; i + 16 <= length; i += 16) {
                __m128i sum = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), sum);
            }
#endif
            for (; i < length; ++i)
                row[i] = uint8_t(row[i] + prior[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            int left = i >= bpp ? row[i - bpp] : 0;
            int up = prior ? prior[i] : 0;
            // The sum is halved as an int, so 200 and 100 give 150 rather than a wrapped value.
            row[i] = uint8_t(row[i] + ((left + up) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            int left = i >= bpp ? row[i - bpp] : 0;
            int up = prior ? prior[i] : 0;
            int corner = prior && i >= bpp ? prior[i - bpp] : 0;
            row[i] = uint8_t(row[i] + paeth(left, up, corner));
        }
        return true;
    default:
        return false;
    }
}

} // namespace

namespace {

struct SimpleHeader {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t bpp = 0;
};

// Walks the chunks, checking every checksum and the order; the image stream's bytes are
// gathered into stream when given.
bool readChunks(const uint8_t* data, size_t size, SimpleHeader& header, std::vector<uint8_t>* stream)
{
    // The 25 bytes are a whole header chunk: 13 of body and 12 of framing.
    if (!data || size < sizeof kSignature + 25 || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return false;
    bool sawHeader = false, sawData = false, dataEnded = false, sawEnd = false;
    for (size_t at = sizeof kSignature; !sawEnd;) {
        // Length, type and checksum take 4 bytes each. Since at never passes size, the unsigned
        // subtraction cannot wrap.
        if (size - at < 12)
            return false; // cut short before the end chunk
        const uint32_t length = bigEndian(data + at);
        // Compared by subtraction so that a huge length cannot overflow a sum: with 27 bytes left,
        // the body may take at most 15.
        if (length > 0x7FFFFFFFu || size - at - 12 < length)
            return false;
        const uint8_t* type = data + at + 4;
        const uint8_t* body = type + 4;
        // The checksum covers the type and the body but not the length field, hence the 4 extra
        // bytes.
        if (libdeflate_crc32(0, type, size_t(length) + 4) != bigEndian(body + length))
            return false;
        at += size_t(length) + 12;
        const bool isData = std::memcmp(type, "IDAT", 4) == 0;
        if (sawData && !isData)
            dataEnded = true;
        if (!sawHeader) {
            // The header comes first: 8 bits per channel, RGB (2) or RGBA (6), no interlacing.
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13)
                return false;
            header.width = bigEndian(body);
            header.height = bigEndian(body + 4);
            if (header.width == 0 || header.height == 0 || header.width > uint32_t(ImageDecoder::kMaxSide)
                || header.height > uint32_t(ImageDecoder::kMaxSide))
                return false;
            if (body[8] != 8 || (body[9] != 2 && body[9] != 6) || body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            header.bpp = body[9] == 6 ? 4 : 3;
            sawHeader = true;
        } else if (isData) {
            if (dataEnded)
                return false; // data chunks must follow one another
            if (stream)
                stream->insert(stream->end(), body, body + length);
            sawData = true;
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            sawEnd = true;
        } else if (std::memcmp(type, "tRNS", 4) == 0 || std::memcmp(type, "IHDR", 4) == 0 || !(type[0] & 0x20)) {
            // Bit 0x20 makes the first letter lowercase, the mark of a chunk that may be skipped:
            // gAMA passes, PLTE is refused.
            return false; // transparency by colour, a second header or an unknown critical chunk
        }
    }
    return sawData;
}

} // namespace

// The outputs are written only on success.
bool readSimplePngSize(const uint8_t* data, size_t size, int& width, int& height)
{
    SimpleHeader header;
    if (!readChunks(data, size, header, nullptr))
        return false;
    width = int(header.width);
    height = int(header.height);
    return true;
}

SurfacePtr decodeSimplePng(const uint8_t* data, size_t size)
{
    SimpleHeader header;
    std::vector<uint8_t> stream;
    if (!readChunks(data, size, header, &stream))
        return nullptr;
    const uint32_t width = header.width, height = header.height;
    const size_t bpp = header.bpp;

    // Each inflated row is preceded by its filter byte: 100 RGB pixels make 300 bytes, so 50 rows
    // need 301 * 50 = 15050.
    const size_t rowBytes = size_t(width) * bpp;
    // Left uninitialised: the inflater fills every byte or the decode fails.
    const size_t rawSize = (rowBytes + 1) * height;
    std::unique_ptr<uint8_t[]> raw(new (std::nothrow) uint8_t[rawSize]);
    if (!raw)
        return nullptr;
    std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> inflater(libdeflate_alloc_decompressor());
    if (!inflater)
        return nullptr;
    // Both counts must match exactly: a short output would leave uninitialised rows to be read
    // below.
    size_t used = 0, produced = 0;
    if (libdeflate_zlib_decompress_ex(inflater.get(), stream.data(), stream.size(), raw.get(), rawSize, &used, &produced)
            != LIBDEFLATE_SUCCESS
        || used != stream.size() || produced != rawSize)
        return nullptr;

    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, int(width), int(height), 32, SDL_PIXELFORMAT_ARGB8888));
    if (!surface)
        return nullptr;
    const uint8_t* prior = nullptr;
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* line = raw.get() + size_t(y) * (rowBytes + 1);
        uint8_t* row = line + 1;
        if (!unfilter(line[0], row, prior, rowBytes, bpp))
            return nullptr;
        // Rows are found by pitch, which may be larger than width * 4.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + size_t(y) * size_t(surface->pitch));
        if (bpp == 4) {
            // Packed as a whole 32-bit value, as the surface format is defined: bytes 10 20 30 FF
            // become 0xFF102030.
            for (uint32_t x = 0; x < width; ++x, row += 4)
                out[x] = uint32_t(row[3]) << 24 | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
        } else {
            for (uint32_t x = 0; x < width; ++x, row += 3)
                out[x] = 0xFF000000u | uint32_t(row[0]) << 16 | uint32_t(row[1]) << 8 | row[2];
        }
        // Taken from line, because row has been moved to the end of the pixels by the loops above.
        prior = line + 1;
    }
    return surface;
}

} // namespace qh
