#pragma once

#include "platform/core/Object.h"
#include "platform/stage/Layer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qh {

class Label;
class MenuItem;
class Texture;

// One advert entry pushed by the platform side: an encoded icon, a title and the platform's id.
class LmInPlayCache final : public Object {
public:
    std::vector<uint8_t> iconData;
    std::string name;
    int id = 0;
};

// The in-feed advert row of the wall: the advert's icon and name. Entering the display reports
// the banner as shown; its icon button reports a click to the platform side.
class LmInPlayLayer final : public Layer {
public:
    static constexpr float kBackgroundScale = 0.93125f;
    static constexpr const char* kBackground = "inplay_bg.png";

    // The process-wide cache: appended to, never trimmed.
    static void setCache(const uint8_t* bytes, size_t length, const std::string& name, int id);
    static bool hasCache();
    static RefPtr<LmInPlayCache> getCacheRandom();
    static size_t cacheSize();
    static void clearCacheForTesting();

    static RefPtr<LmInPlayLayer> create();
    // A banner of a random cache entry, or null when the cache is empty.
    static RefPtr<LmInPlayLayer> createWithCache();
    static RefPtr<LmInPlayLayer> createWithCacheData(const LmInPlayCache& entry);
    RefPtr<LmInPlayLayer> clone() const;

    void setIconData(const uint8_t* bytes, size_t length);
    void setIconTexture(RefPtr<Texture> texture);
    void setIcon(const std::string& fileName);
    void setName(const std::string& name);
    const std::string& name() const;
    void setId(int id) { m_id = id; }
    int id() const { return m_id; }
    Size rowSize() const { return m_rowSize; }
    MenuItem* iconButton() const { return m_iconButton.get(); }

    // The wall's cell touch on the banner: the tap is reported, then the click.
    void onClick();
    // Whether the point lies on the icon of a banner drawn in the cell; that icon reports its
    // own click, so the row's touch leaves it alone.
    static bool iconUnder(Node& cell, Vec2 worldPoint);
    void onEnter() override;

private:
    LmInPlayLayer() = default;
    void build();
    // Inside a list whose current touch scrolled it.
    bool inMovedList() const;

    Size m_rowSize;
    Size m_iconSize;
    RefPtr<MenuItem> m_iconButton;
    RefPtr<Label> m_nameLabel;
    RefPtr<Texture> m_iconTexture;
    int m_id = 0;
};

} // namespace qh
