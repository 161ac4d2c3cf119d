/*
 * Tests the photo height lookup against an imginfo.json that maps a height to a list of photo
 * names. The fixture creates a writable and a packaged folder, points the shared FileUtils at them
 * and captures the log. The table is read once and kept for the process, so a test that changes
 * the file calls resetPhotoHeightTable() before it looks again.
 */
#include "foundation/TextUtils.h"
#include "platform/core/Log.h"
#include "platform/storage/FileUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

using namespace qh;

namespace {

class PhotoHeight : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qh_photo_height_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "writable");
        std::filesystem::create_directories(m_root / "res" / "GameData");
        FileUtils::instance().setWritablePath((m_root / "writable").string());
        FileUtils::instance().setResourceRoot((m_root / "res").string());
        FileUtils::instance().setSearchPaths({ "GameData" });
        // Drops a table cached by an earlier test, which would otherwise answer without reading
        // this test's folders.
        resetPhotoHeightTable();
        m_previousSink = setLogSink([this](std::string_view line) { m_log.emplace_back(line); });
    }
    void TearDown() override
    {
        setLogSink(std::move(m_previousSink));
        resetPhotoHeightTable();
        FileUtils::instance().setWritablePath("");
        FileUtils::instance().setResourceRoot("");
        FileUtils::instance().setSearchPaths({});
        std::filesystem::remove_all(m_root);
    }
    void write(const std::filesystem::path& relative, const std::string& text)
    {
        std::ofstream(m_root / relative, std::ios::binary) << text;
    }

    std::filesystem::path m_root;
    std::vector<std::string> m_log;
    LogSink m_previousSink;
};

} // namespace

TEST_F(PhotoHeight, ReadsBothListsAndTheLaterOneWins)
{
    // p_both is in both lists and gets 450 from the later one. The 7 and the null are skipped
    // without a log line.
    write("res/GameData/imginfo.json", R"({"300":["p_cat","p_both",7,null],"450":["p_tall","p_both"]})");
    EXPECT_EQ(getPhotoHeightSize("p_cat"), 300);
    EXPECT_EQ(getPhotoHeightSize("p_tall"), 450);
    EXPECT_EQ(getPhotoHeightSize("p_both"), 450);
    EXPECT_EQ(getPhotoHeightSize("unlisted"), 450);
    EXPECT_EQ(getPhotoHeightSize("7"), 450);
    EXPECT_TRUE(m_log.empty());
}

TEST_F(PhotoHeight, WritableCopyComesFirstAndTableIsReadOnce)
{
    write("res/GameData/imginfo.json", R"({"300":["packaged"]})");
    // The writable file replaces the packaged one as a whole: the two are not merged, so
    // "packaged" falls back to 450.
    write("writable/imginfo.json", R"({"300":["downloaded"]})");
    EXPECT_EQ(getPhotoHeightSize("downloaded"), 300);
    EXPECT_EQ(getPhotoHeightSize("packaged"), 450);

    write("writable/imginfo.json", R"({"300":["changed"]})");
    // Still the default, because the table from the first lookup is in use until the reset below.
    EXPECT_EQ(getPhotoHeightSize("changed"), 450);
    resetPhotoHeightTable();
    EXPECT_EQ(getPhotoHeightSize("changed"), 300);

    std::filesystem::remove(m_root / "writable/imginfo.json");
    resetPhotoHeightTable();
    EXPECT_EQ(getPhotoHeightSize("packaged"), 300);
}

TEST_F(PhotoHeight, MissingOrBrokenFileMakesEveryPhoto450HighWithOneLogLine)
{
    // Two lookups but one log line, so the failed read is remembered as well and not repeated for
    // each photo.
    EXPECT_EQ(getPhotoHeightSize("p_cat"), 450);
    EXPECT_EQ(getPhotoHeightSize("p_dog"), 450);
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].rfind("TextUtils: ", 0), 0u);

    for (const char* broken : { R"({"300":["p_cat"])", R"(["p_cat"])", "\xff\xfe" }) {
        m_log.clear();
        resetPhotoHeightTable();
        write("writable/imginfo.json", broken);
        EXPECT_EQ(getPhotoHeightSize("p_cat"), 450) << broken;
        EXPECT_FALSE(m_log.empty()) << broken;
        // Looks at the last line only, which leaves room for other lines logged before it.
        EXPECT_NE(m_log.back().find("TextUtils: "), std::string::npos) << broken;
    }
}
