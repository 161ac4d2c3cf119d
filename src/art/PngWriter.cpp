/*
 * Turns a canvas into PNG bytes in memory and puts bytes on disk only when they differ from what
 * is there. encodePng unpacks the pixels, drops alpha when it carries nothing, and has libpng push
 * its output through appendBytes into a vector. writeFileIfChanged compares first, then writes a
 * temporary file and renames it over the target. An empty vector from encodePng signals failure.
 */
#include "PngWriter.h"

#include "Canvas.h"
#include "platform/core/Log.h"

#include <png.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace qh::art {

namespace {

// libpng calls this repeatedly as output is produced; the io pointer is the vector registered
// through png_set_write_fn, so it must outlive the encoding.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void noFlush(png_structp) { }

} // namespace

std::vector<uint8_t> encodePng(const Canvas& canvas)
{
    std::vector<uint8_t> pixels = canvas.rgba();
    const int width = canvas.width();
    const int height = canvas.height();
    bool opaque = true;
    // Alpha is the fourth byte of a pixel, hence the start at 3 and the step of 4. One value other
    // than 255 settles the question.
    for (size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 255) {
            opaque = false;
            break;
        }
    }
    int channels = opaque ? 3 : 4;
    std::vector<uint8_t> rows(static_cast<size_t>(width) * height * channels);
    for (size_t p = 0, o = 0; p < pixels.size(); p += 4) {
        for (int c = 0; c < channels; ++c)
            rows[o++] = pixels[p + static_cast<size_t>(c)];
    }

    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!png || !info) {
        // Also reached when only the info struct failed, so the write struct still has to be
        // released.
        png_destroy_write_struct(&png, &info);
        logLine("ArtGen: PNG encoder unavailable");
        return {};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        logLine("ArtGen: PNG encoding failed");
        return {};
    }
    png_set_write_fn(png, &out, appendBytes, noFlush);
    png_set_compression_level(png, 9);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
        opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE,
        PNG_FILTER_TYPE_BASE);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y)
        png_write_row(png, &rows[static_cast<size_t>(y) * width * channels]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

bool writeFileIfChanged(const std::string& path, const std::vector<uint8_t>& bytes)
{
    namespace fs = std::filesystem;
    {
        // This scope closes the old file before the rename below, since some platforms refuse to
        // replace an open file.
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes)
                return true;
        }
    }
    std::error_code ec;
    fs::path target(path);
    if (target.has_parent_path())
        fs::create_directories(target.parent_path(), ec);
    std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            logLine("ArtGen: cannot write %s", path.c_str());
            fs::remove(temp, ec);
            return false;
        }
    }
    fs::rename(temp, target, ec);
    if (ec) {
        logLine("ArtGen: cannot replace %s: %s", path.c_str(), ec.message().c_str());
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

} // namespace qh::art
