/*
 * Packs a height recipe into one heap block and works out the height from it on demand. create
 * lays out the object, then fixed-size items, then the bytes of copied texts; resolve walks the
 * same items and adds a term for each text to the constant. Both must agree on the byte layout of
 * an item.
 */
#include "engine/PendingHeight.h"

#include <cstring>
#include <limits>
#include <new>

namespace qh {

PendingHeight::PendingHeight(RefPtr<ContentPool> content, float constant, uint16_t count)
    : m_content(std::move(content))
    , m_constant(constant)
    , m_count(count)
{
}

PendingHeight::Ptr PendingHeight::create(const HeightRecipe& recipe)
{
    // More texts than a cell can show never come (a post, an option and 60 comments).
    const size_t count = std::min<size_t>(recipe.texts.size(), std::numeric_limits<uint16_t>::max());
    size_t copied = 0;
    for (const auto& copy : recipe.copies)
        copied += copy->size();
    void* memory = ::operator new(sizeof(PendingHeight) + count * kItemSize + copied);
    Ptr pending(new (memory) PendingHeight(recipe.content, recipe.constant, static_cast<uint16_t>(count)));
    unsigned char* item = pending->items();
    // With 8-byte pointers an item takes 8 + 4 + 2 = 14 bytes, so for three texts the copied bytes
    // start 42 bytes after the object.
    char* bytes = reinterpret_cast<char*>(item + count * kItemSize);
    for (size_t i = 0; i < count; ++i) {
        const HeightRecipe::Text& text = recipe.texts[i];
        const char* data = text.view.data();
        // A copy moves in with the recipe; content stays in its pool.
        for (const auto& copy : recipe.copies) {
            // A text is matched to a copy by address and length, not by content; its stored
            // pointer then leads into this block.
            if (copy->data() == data && copy->size() == text.view.size()) {
                std::memcpy(bytes, data, text.view.size());
                data = bytes;
                bytes += text.view.size();
                break;
            }
        }
        const uint32_t size = static_cast<uint32_t>(text.view.size());
        // Items are packed without padding, so pointer and length may be misaligned; memcpy reads
        // and writes them at any address.
        std::memcpy(item, &data, sizeof data);
        std::memcpy(item + sizeof data, &size, sizeof size);
        item[sizeof data + sizeof size] = static_cast<unsigned char>(text.style);
        item[sizeof data + sizeof size + 1] = static_cast<unsigned char>(text.term);
        item += kItemSize;
    }
    return pending;
}

float PendingHeight::resolve() const
{
    float height = m_constant;
    const unsigned char* item = items();
    for (uint16_t i = 0; i < m_count; ++i, item += kItemSize) {
        const char* data;
        uint32_t size;
        std::memcpy(&data, item, sizeof data);
        std::memcpy(&size, item + sizeof data, sizeof size);
        auto style = static_cast<HeightRecipe::Style>(item[sizeof data + sizeof size]);
        auto term = static_cast<HeightRecipe::Term>(item[sizeof data + sizeof size + 1]);
        height += HeightRecipe::termHeight(std::string_view(data, size), style, term);
    }
    return height;
}

void PendingHeight::Deleter::operator()(PendingHeight* pending) const noexcept
{
    // The block came from raw operator new, so the destructor runs by hand, letting go of the
    // content pool, before the memory is released.
    pending->~PendingHeight();
    ::operator delete(pending);
}

} // namespace qh
