/*
 * Checks how SettingsStore keeps values and what it does with a file it cannot use. Values live in
 * memory until flush() writes them, and reload() replaces memory with what the file holds.
 * Contents that do not parse are set aside under a .corrupt name and a path that cannot be read
 * under a .damaged one; after either, the store is empty and must be able to save again. Captured
 * log lines hold each failure to a single message.
 */
#include "platform/storage/SettingsStore.h"

#include "platform/storage/LogCapture.h"
#include "platform/storage/TempDir.h"
#include "support/AsPlayer.h"
#include "support/NestedJson.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace qh {
namespace {

class SettingsStoreTest : public ::testing::Test {
protected:
    // The store is one object shared by the tests, so each test gives it a file of its own and
    // TearDown detaches it before m_dir is deleted.
    void SetUp() override { store().setFilePath(m_dir.file("settings.json")); }
    void TearDown() override { store().setFilePath(""); }
    static SettingsStore& store() { return SettingsStore::instance(); }
    test::TempDir m_dir;
};

TEST_F(SettingsStoreTest, FlushedValuesSurviveReloadAndMissingKeysGiveDefaults)
{
    // Quotes, a line feed and multi-byte characters have to survive being written to the file and
    // parsed back.
    store().setStringForKey("UUID", "a \"quoted\" \xe6\x8e\xa5\xe7\xb6\x9a\n line");
    store().setIntegerForKey("ZAVO_KPI_WRITE_COUNT", -42);
    store().setBoolForKey("sound", true);
    store().setBoolForKey("music", false);
    store().setStringForKey("notANumber", "12abc");
    store().setStringForKey("gone", "x");
    // Removed before the flush, so the key must be missing from the file as well as from memory.
    store().removeKey("gone");
    ASSERT_TRUE(store().flush());
    store().setStringForKey("unflushed", "lost on reload");
    store().reload();

    EXPECT_EQ(store().getStringForKey("UUID"), "a \"quoted\" \xe6\x8e\xa5\xe7\xb6\x9a\n line");
    EXPECT_EQ(store().getIntegerForKey("ZAVO_KPI_WRITE_COUNT"), -42);
    EXPECT_TRUE(store().getBoolForKey("sound"));
    // The default is the opposite of the stored value, so this fails if a stored false is mistaken
    // for a missing key.
    EXPECT_FALSE(store().getBoolForKey("music", true));
    // Leading digits are not enough: text that is not wholly a number gives the default 7, not 12.
    EXPECT_EQ(store().getIntegerForKey("notANumber", 7), 7);
    EXPECT_EQ(store().getStringForKey("gone", "default"), "default");
    EXPECT_EQ(store().getStringForKey("unflushed"), "");
    EXPECT_EQ(store().getIntegerForKey("absent", 5), 5);
    EXPECT_TRUE(store().getBoolForKey("absent", true));
    // Stored numbers are read back as the text the engine wrote.
    EXPECT_EQ(store().getStringForKey("ZAVO_KPI_WRITE_COUNT"), "-42");
}

TEST_F(SettingsStoreTest, HandEditedNumbersAndBoolsAreRead)
{
    m_dir.write("settings.json", R"({"LAST_LAUNCH_TIME": 1700000000, "flag": true, "nested": {"a": 1}})");
    test::LogCapture log;
    store().reload();
    EXPECT_EQ(store().getIntegerForKey("LAST_LAUNCH_TIME"), 1700000000);
    EXPECT_TRUE(store().getBoolForKey("flag"));
    EXPECT_EQ(store().getStringForKey("nested", "none"), "none");
    // The nested object costs one log line and its own value, while the keys beside it still load.
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(SettingsStoreTest, CorruptFileIsSetAsideWithOneLineAndTheStoreStartsEmpty)
{
    const std::string deep = test::nestedJson("{\"a\":", "}", test::kStackBreakingDepth);
    // Covers a cut-off object, wrong top-level types, bytes that are not JSON, a number beyond the
    // range of a double, two documents in a row and very deep nesting. Several begin with a
    // readable UUID, so a loader that kept what it had parsed before the error would fail the
    // check for an empty value.
    for (const std::string& bytes : std::initializer_list<std::string> { "{\"UUID\": \"abc\"", "[1, 2]", "\x01\x02garbage", "\"just text\"",
             "{\"UUID\": \"abc\", \"n\": -1e400}", "{\"UUID\": \"abc\"} {\"UUID\": \"def\"}",
             "{\"UUID\": \"abc\", \"deep\": " + deep + "}" }) {
        // Cut to 60 bytes because the deeply nested case would flood the failure message.
        SCOPED_TRACE(bytes.substr(0, 60));
        std::filesystem::remove(m_dir.file("settings.json.corrupt"));
        m_dir.write("settings.json", bytes);
        test::LogCapture log;
        store().reload();
        EXPECT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.anyContains("SettingsStore"));
        EXPECT_EQ(store().getStringForKey("UUID"), "");
        // The bad file is kept byte for byte, so its contents can still be recovered by hand.
        EXPECT_EQ(m_dir.read("settings.json.corrupt"), bytes);

        store().setStringForKey("UUID", "fresh");
        ASSERT_TRUE(store().flush());
        store().reload();
        EXPECT_EQ(store().getStringForKey("UUID"), "fresh");
    }
}

TEST_F(SettingsStoreTest, AFileThatCannotBeReadIsSetAsideWithOneLineAndSavingWorksAgain)
{
    for (test::Unusable kind : { test::Unusable::OthersUnreadable, test::Unusable::Directory, test::Unusable::Pipe, test::Unusable::DeviceLink }) {
        SCOPED_TRACE(test::nameOf(kind));
        std::filesystem::remove_all(m_dir.file("settings.json"));
        // The directory case leaves a folder with a subfolder under this name, which a plain
        // remove would refuse to delete.
        std::filesystem::remove_all(m_dir.file("settings.json.damaged"));
        // The first callable creates the obstacle and the second holds the checks. The permission
        // case needs a user other than root, since root can read a file whatever its mode.
        bool passed = test::runAsPlayer(
            m_dir.path(), [&] { test::makeUnusable(m_dir.file("settings.json"), kind); },
            [&] {
                test::LogCapture log;
                store().reload();
                EXPECT_EQ(store().getStringForKey("UUID"), "");
                ASSERT_EQ(log.lines().size(), 1u);
                EXPECT_TRUE(log.anyContains("cannot read " + m_dir.file("settings.json"))) << log.lines()[0];
                // A refused open is reported with the system's own text and a device link by what
                // it leads to; the other two kinds use the wording of nameOf.
                const char* why = kind == test::Unusable::OthersUnreadable ? "Permission denied"
                    : kind == test::Unusable::DeviceLink                   ? "it is a device"
                                                                           : test::nameOf(kind);
                EXPECT_TRUE(log.anyContains(why)) << log.lines()[0];
                // symlink_status looks at the entry itself, so for the device link the check
                // concerns the moved link and not its target.
                EXPECT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(m_dir.file("settings.json.damaged"))));
                // The device id made now is kept.
                store().setStringForKey("UUID", "fresh");
                ASSERT_TRUE(store().flush());
                store().reload();
                EXPECT_EQ(store().getStringForKey("UUID"), "fresh");
            });
        EXPECT_TRUE(passed);
    }
}

TEST_F(SettingsStoreTest, FlushIntoAMissingFolderFailsAndKeepsValuesInMemory)
{
    store().setFilePath(m_dir.file("no/such/folder/settings.json"));
    store().setIntegerForKey("count", 3);
    test::LogCapture log;
    // Unlike the writable path of FileUtils, the missing parent folders are not created, so the
    // save fails.
    EXPECT_FALSE(store().flush());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(store().getIntegerForKey("count"), 3);
}

} // namespace
} // namespace qh
