/*
 * Turns a story graph into a PNG or SVG file. The graph is measured and laid out on a scratch
 * surface first, because the real surface needs the layout's size before it can be created; the
 * painter then draws on it. Cairo keeps the first error of a context or surface, so the status is
 * checked at a few points instead of after each call.
 */
#include "GraphRender.h"

#include "GraphLayout.h"
#include "GraphPainter.h"

#include <cairo-svg.h>
#include <cairo.h>

#include <algorithm>
#include <cctype>
#include <cmath>

namespace qh::storygraph {

// The extension is compared in lower case, so "Graph.PNG" counts as PNG. On false, format is left
// as it was.
bool formatFor(const std::filesystem::path& file, ImageFormat& format)
{
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") {
        format = ImageFormat::Png;
        return true;
    }
    if (ext == ".svg") {
        format = ImageFormat::Svg;
        return true;
    }
    return false;
}

bool renderGraph(const StoryGraph& graph, const std::filesystem::path& file, ImageFormat format, const RenderOptions& options,
    std::string& why)
{
    // The layout measures text with the same font machinery the painter draws with.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* measure = cairo_create(scratch);
    TextBox text(measure);
    GraphLayout layout = GraphLayout::compute(graph, text);
    cairo_destroy(measure);
    cairo_surface_destroy(scratch);

    cairo_surface_t* surface = nullptr;
    if (format == ImageFormat::Png) {
        // Cairo's image surfaces stop at 32767 pixels a side.
        double scale = options.scale;
        // Checked before the surface exists, so there is nothing to release on this return. A
        // layout 20000 high passes at scale 1 but not at scale 2.
        if (layout.width * scale > 32767 || layout.height * scale > 32767) {
            why = "the graph is too large for a PNG at this scale (" + std::to_string(static_cast<int>(layout.width * scale)) + " x "
                + std::to_string(static_cast<int>(layout.height * scale)) + "); write an .svg";
            return false;
        }
        // The paper is opaque, so the picture needs no alpha channel (a quarter smaller).
        surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, static_cast<int>(std::ceil(layout.width * scale)),
            static_cast<int>(std::ceil(layout.height * scale)));
    } else {
        surface = cairo_svg_surface_create(file.c_str(), layout.width, layout.height);
    }
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(cairo_surface_status(surface));
        cairo_surface_destroy(surface);
        return false;
    }
    cairo_t* cr = cairo_create(surface);
    // The painter works in layout units for both formats; for PNG this maps them to pixels.
    if (format == ImageFormat::Png)
        cairo_scale(cr, options.scale, options.scale);
    GraphPainter(cr, graph, layout, options.contentDir).paint(options.title, options.subtitle);
    cairo_status_t status = cairo_status(cr);
    cairo_destroy(cr);
    if (status == CAIRO_STATUS_SUCCESS && format == ImageFormat::Png)
        status = cairo_surface_write_to_png(surface, file.c_str());
    // Finishing makes an SVG surface write out its remaining content, so a write error may show up
    // only in the status read after it.
    cairo_surface_finish(surface);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        why = cairo_status_to_string(status);
        return false;
    }
    return true;
}

} // namespace qh::storygraph
