/*
 * Exercises the reference-counted object family: shared ownership, casts by kind, and the
 * Dictionary and Array containers. Dictionary is tested as an ordered map whose iteration order
 * follows the latest store of a key. Array finds and removes its elements by object identity
 * rather than by equal content.
 */
#include "platform/core/Array.h"
#include "platform/core/Bool.h"
#include "platform/core/Dictionary.h"
#include "platform/core/Float.h"
#include "platform/core/String.h"

#include <gtest/gtest.h>

using namespace qh;

namespace {

// Gathers keys through the dictionary's own iterator, so comparing the result checks order as well
// as content.
std::vector<std::string> keysOf(const Dictionary& d)
{
    std::vector<std::string> keys;
    for (const auto& e : d)
        keys.push_back(e.key);
    return keys;
}

// Counts its own destruction in an int owned by the test, which must outlive the probe.
class Probe final : public Object {
public:
    explicit Probe(int* deaths)
        : m_deaths(deaths)
    {
    }
    ~Probe() override { ++*m_deaths; }

private:
    int* m_deaths;
};

} // namespace

TEST(RefPtr, ReleasesWhenLastOwnerGoesAndMovesWithoutCounting)
{
    int deaths = 0;
    {
        RefPtr<Probe> a = makeRef<Probe>(&deaths);
        EXPECT_EQ(a->refCount(), 1u);
        RefPtr<Object> b = a;
        EXPECT_EQ(a->refCount(), 2u);
        // A move hands the reference over: the count stays at 2 and b is left empty.
        RefPtr<Object> c = std::move(b);
        EXPECT_EQ(a->refCount(), 2u);
        EXPECT_FALSE(b);
        // Only c still owns the probe now, through the base type, so it must survive until the
        // scope closes.
        a.reset();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

TEST(Objects, CastsByKindAndRejectsOthers)
{
    RefPtr<Object> s = String::create("12");
    RefPtr<Object> f = Float::create(1700000000.0);
    EXPECT_NE(objectCast<String>(s), nullptr);
    EXPECT_EQ(objectCast<Float>(s), nullptr);
    EXPECT_EQ(objectCast<Dictionary>(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_EQ(objectCast<Float>(f)->intValue(), 1700000000);
    EXPECT_EQ(objectCast<String>(s)->intValue(), 12);
    // Values beyond the int range are clamped to its end instead of wrapping.
    EXPECT_EQ(Float::create(1e30)->intValue(), INT32_MAX);
}

TEST(Dictionary, IteratesInStoreOrderAndRestoringMovesKeyToEnd)
{
    auto d = Dictionary::create();
    d->setString("b", "1");
    d->setString("a", "2");
    d->setString("c", "3");
    EXPECT_EQ(keysOf(*d), (std::vector<std::string> { "b", "a", "c" }));
    // Storing an existing key again replaces the value and moves the key behind the others, so b,
    // a, c becomes a, c, b.
    d->setString("b", "4");
    EXPECT_EQ(keysOf(*d), (std::vector<std::string> { "a", "c", "b" }));
    EXPECT_EQ(d->stringForKey("b"), "4");
    EXPECT_TRUE(d->removeObjectForKey("a"));
    EXPECT_FALSE(d->removeObjectForKey("a"));
    EXPECT_EQ(keysOf(*d), (std::vector<std::string> { "c", "b" }));
    EXPECT_EQ(d->count(), 2u);
    EXPECT_EQ(d->stringForKey("missing"), "");
    // Storing null under a key removes that key.
    d->setObject(nullptr, "c");
    EXPECT_EQ(keysOf(*d), (std::vector<std::string> { "b" }));
}

TEST(Dictionary, LargeDictionariesKeepOrderThroughRemovalsAndCompaction)
{
    auto d = Dictionary::create();
    std::vector<std::string> expected;
    for (int i = 0; i < 200; ++i)
        d->setString(std::to_string(i), std::to_string(i));
    // Drops the 67 multiples of 3 from 0 to 198, leaving 133 keys with gaps spread over the whole
    // order.
    for (int i = 0; i < 200; i += 3)
        d->removeObjectForKey(std::to_string(i));
    // 5 is not a multiple of 3, so it is still present and this store moves it to the end.
    d->setString("5", "again");
    for (int i = 0; i < 200; ++i) {
        if (i % 3 != 0 && i != 5)
            expected.push_back(std::to_string(i));
    }
    expected.push_back("5");
    EXPECT_EQ(keysOf(*d), expected);
    EXPECT_EQ(d->count(), expected.size());
    for (const auto& key : expected)
        EXPECT_TRUE(d->contains(key)) << key;
    EXPECT_FALSE(d->contains("0"));
    EXPECT_EQ(d->stringForKey("5"), "again");
}

TEST(Array, InsertRemoveAndIndexByIdentity)
{
    auto a = Array::create();
    auto x = String::create("x");
    auto y = String::create("y");
    a->addObject(x);
    a->insertObject(y, 0);
    // An index past the end appends, so the order becomes y, x, z.
    a->insertObject(String::create("z"), 99);
    EXPECT_EQ(a->count(), 3u);
    EXPECT_EQ(a->indexOfObject(x.get()), 1);
    // The first index past the end gives null rather than failing.
    EXPECT_EQ(a->objectAtIndex(3), nullptr);
    EXPECT_TRUE(a->removeObject(y.get()));
    EXPECT_EQ(a->objectAtIndexAs<String>(0)->value(), "x");
    EXPECT_FALSE(a->removeObject(y.get()));
}
