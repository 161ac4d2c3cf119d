/*
 * Keeps a process-wide list of advert entries and turns an entry into a banner row with an icon
 * button and a name label. The factories all go through create, which runs build first, so the
 * setters can rely on the label, the button and the icon size. Icon bytes pass through setIconData
 * to become a texture, which setIconTexture keeps so that clone can share it without decoding
 * again. The id is reported when the row enters the display and again on a click, from the icon
 * button or from onClick.
 */
#include "scenes/LmInPlayLayer.h"

#include "analytics/KPIManager.h"
#include "app/DeviceAccess.h"
#include "platform/core/Log.h"
#include "platform/core/Random.h"
#include "platform/stage/ColorLayer.h"
#include "platform/stage/ImageDecoder.h"
#include "platform/stage/Label.h"
#include "platform/stage/Menu.h"
#include "platform/stage/ScrollView.h"
#include "platform/stage/MenuItem.h"
#include "platform/stage/Sprite.h"
#include "platform/stage/Texture.h"

namespace qh {

namespace {

std::vector<RefPtr<LmInPlayCache>>& cache()
{
    static std::vector<RefPtr<LmInPlayCache>> entries;
    return entries;
}

} // namespace

void LmInPlayLayer::setCache(const uint8_t* bytes, size_t length, const std::string& name, int id)
{
    RefPtr<LmInPlayCache> entry(new LmInPlayCache);
    // An entry without icon bytes is still stored; setIconData later sees the empty buffer and
    // keeps the placeholder.
    if (bytes && length > 0)
        entry->iconData.assign(bytes, bytes + length);
    entry->name = name;
    entry->id = id;
    cache().push_back(entry);
}

bool LmInPlayLayer::hasCache()
{
    return !cache().empty();
}

size_t LmInPlayLayer::cacheSize()
{
    return cache().size();
}

void LmInPlayLayer::clearCacheForTesting()
{
    cache().clear();
}

RefPtr<LmInPlayCache> LmInPlayLayer::getCacheRandom()
{
    auto& entries = cache();
    if (entries.empty())
        return nullptr;
    // The empty case has to be ruled out first, as a modulo by zero is undefined. With 3 entries a
    // draw of 7 picks index 1.
    return entries[Random::current().next() % entries.size()];
}

RefPtr<LmInPlayLayer> LmInPlayLayer::create()
{
    RefPtr<LmInPlayLayer> layer(new LmInPlayLayer);
    layer->build();
    return layer;
}

RefPtr<LmInPlayLayer> LmInPlayLayer::createWithCache()
{
    auto entry = getCacheRandom();
    return entry ? createWithCacheData(*entry) : nullptr;
}

RefPtr<LmInPlayLayer> LmInPlayLayer::createWithCacheData(const LmInPlayCache& entry)
{
    auto layer = create();
    layer->setName(entry.name);
    layer->setIconData(entry.iconData.data(), entry.iconData.size());
    layer->setId(entry.id);
    return layer;
}

RefPtr<LmInPlayLayer> LmInPlayLayer::clone() const
{
    auto copy = create();
    copy->setName(name());
    if (m_iconTexture)
        copy->setIconTexture(m_iconTexture);
    copy->setId(m_id);
    return copy;
}

void LmInPlayLayer::build()
{
    setContentSize(Size(640, 160));
    if (auto background = Sprite::create(kBackground)) {
        background->setAnchorPoint(Vec2(0, 0));
        background->setPosition(0, 0);
        background->setScale(kBackgroundScale);
        // The content size is the unscaled one, so the scale is applied by hand to get the row as
        // drawn.
        m_rowSize = background->contentSize() * kBackgroundScale;
        addChild(background);
    }
    // Leaves 2 points free above and below the icon, which matches its position at (2, 2). A
    // background 160 high is drawn 149 high and gives a side of 145.
    const float side = m_rowSize.height - 4;
    m_iconSize = Size(side, side);
    auto normal = ColorLayer::create(Color4B { 255, 0, 0, 255 }, m_iconSize);
    auto pressed = ColorLayer::create(Color4B { 255, 128, 128, 255 }, m_iconSize);
    // The id is read at the time of the click, so a setId after build counts. The capture is a
    // plain pointer because a RefPtr would let the layer and its own button keep each other alive.
    m_iconButton = MenuItem::create(normal, pressed, [this](MenuItem&) {
        if (!inMovedList())
            DeviceAccess::clickInPlay(m_id);
    });
    m_iconButton->setAnchorPoint(Vec2(0, 0));
    m_iconButton->setPosition(2, 2);
    m_iconButton->setUserData(this);
    auto menu = Menu::create({ m_iconButton });
    menu->setPosition(0, 0);
    // In a list the icon must not keep the list from scrolling: it lets the list see the touch
    // too, and a touch that moved the list is no tap on the icon.
    menu->setTouchPriority(0);
    menu->setSwallowTouches(SwallowTouches::No);
    addChild(menu);

    // The platform's default face: two lines of an advert's title fit the 70-point box.
    m_nameLabel = Label::create("", "sans-serif", 28, Size(400, 70), TextAlignment::Left, VerticalAlignment::Top);
    m_nameLabel->setColor(Color3B::black());
    // The anchor is the top left corner, so the 70-point box covers y 65 to 135 and the first line
    // stays at the top.
    m_nameLabel->setAnchorPoint(Vec2(0, 1));
    m_nameLabel->setPosition(160, 135);
    addChild(m_nameLabel);
}

void LmInPlayLayer::setIconData(const uint8_t* bytes, size_t length)
{
    if (!bytes || length == 0)
        return; // the placeholder stays
    auto surface = ImageDecoder::decodeBytes(bytes, length, "in-play icon");
    if (!surface) {
        logLine("LmInPlayLayer: the icon of advert %d does not decode; the placeholder stays", m_id);
        return;
    }
    setIconTexture(Texture::create(std::move(surface)));
}

void LmInPlayLayer::setIconTexture(RefPtr<Texture> texture)
{
    // A width of zero must not get past here, since the scale below divides by it.
    if (!texture || texture->width() <= 0)
        return;
    m_iconTexture = texture;
    auto normal = Sprite::createWithTexture(texture);
    auto pressed = Sprite::createWithTexture(texture);
    if (!normal || !pressed)
        return;
    pressed->setColor(Color3B { 128, 128, 128 });
    // Only the width decides the scale, so the picture keeps its proportions: a texture 290 wide
    // on a side of 145 is drawn at 0.5.
    float scale = m_iconSize.width / float(texture->width());
    for (auto* sprite : { normal.get(), pressed.get() }) {
        sprite->setAnchorPoint(Vec2(0, 0));
        sprite->setScale(scale);
    }
    m_iconButton->setNormalImage(normal);
    m_iconButton->setSelectedImage(pressed);
    // Pins the button to the square icon size whatever the texture measures; iconUnder tests
    // touches against this size.
    m_iconButton->setContentSize(m_iconSize);
}

void LmInPlayLayer::setIcon(const std::string& fileName)
{
    // The sprite serves only to load the texture; when the file does not load, the current icon
    // stays.
    if (auto sprite = Sprite::create(fileName))
        setIconTexture(RefPtr<Texture>(sprite->texture()));
}

void LmInPlayLayer::setName(const std::string& name)
{
    m_nameLabel->setString(name);
}

const std::string& LmInPlayLayer::name() const
{
    return m_nameLabel->string();
}

bool LmInPlayLayer::inMovedList() const
{
    // The nearest enclosing list decides. A banner outside a list gets false, so its icon taps
    // count.
    for (Node* node = parent(); node; node = node->parent()) {
        if (auto* list = dynamic_cast<ScrollView*>(node))
            return list->isTouchMoved();
    }
    return false;
}

bool LmInPlayLayer::iconUnder(Node& cell, Vec2 worldPoint)
{
    for (const auto& child : cell.children()) {
        auto* banner = dynamic_cast<LmInPlayLayer*>(child.get());
        if (!banner || !banner->m_iconButton)
            continue;
        MenuItem& icon = *banner->m_iconButton;
        // The first banner with a button settles the answer. Converting the point into the icon's
        // own space takes care of the cell's position and of scrolling.
        return Rect(Vec2(0, 0), icon.contentSize()).containsPoint(icon.convertToNodeSpace(worldPoint));
    }
    return false;
}

void LmInPlayLayer::onClick()
{
    // The KPI tap is sent on this path alone; the icon's callback sends just the click.
    KPIManager::sharedInstance().sendBannerTap(kBackground);
    DeviceAccess::clickInPlay(m_id);
}

void LmInPlayLayer::onEnter()
{
    Layer::onEnter();
    // This runs each time the row enters the display, so a row taken out and added again is
    // reported again. The id has to be set before that, because setId itself reports nothing.
    DeviceAccess::showInPlay(m_id);
}

} // namespace qh
