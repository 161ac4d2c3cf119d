/*
 * Forward declares the text types so headers can name them without their definitions.
 */
#pragma once

namespace qh {

class FontLibrary;
class GlyphCache;
class LaidOutText;
class TextLayout;
struct GlyphBitmap;
struct GlyphKey;
struct PositionedGlyph;
struct TextLine;
struct TextSize;
struct TextStyle;
enum class TextAlignment;

} // namespace qh
