// The interface texts: the system's own English texts byte for byte without a language layer,
// the layer's table over them with one, and English again for what the table lacks or when it
// is broken.

#include "foundation/UiText.h"
#include "platform/storage/FileUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace qh {
namespace {

namespace fs = std::filesystem;

// Each test builds a throwaway resource tree with a base layer and a Japanese one, and picks the
// layers through FileUtils. A test that needs the table writes it first and then calls use() or
// reloadUiTexts(). FileUtils and the loaded texts outlive a test, so teardown resets them before
// it deletes the tree.
class UiTextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test processes that run at the same time out of each other's
        // folders.
        m_root = fs::temp_directory_path() / ("qh-uitext-" + std::to_string(::getpid()));
        fs::create_directories(m_root / "base/GameData");
        fs::create_directories(m_root / "base/lang/ja/GameData");
        FileUtils::instance().setSearchPaths({ "GameData/", "" });
        use(false);
    }
    void TearDown() override
    {
        FileUtils::instance().setResourceRoot("");
        FileUtils::instance().setSearchPaths({});
        reloadUiTexts();
        fs::remove_all(m_root);
    }
    void use(bool japanese)
    {
        std::vector<std::string> layers;
        if (japanese)
            layers.push_back((m_root / "base/lang/ja/").string());
        layers.push_back((m_root / "base/").string());
        FileUtils::instance().setResourceLayers(layers);
        reloadUiTexts();
    }
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // reload reads it.
    void table(const std::string& text) { std::ofstream(m_root / "base/lang/ja/GameData/uitext.json") << text; }

    fs::path m_root;
};

TEST_F(UiTextTest, EnglishWithoutALayerTheTableWithOneAndEnglishForWhatItLacks)
{
    table(R"({"Sending": "送信中", "{n} min ago": "{n}分前", "Empty": ""})");
    EXPECT_EQ(uiText("Sending"), "Sending");
    EXPECT_EQ(uiText("{n} min ago", 5), "5 min ago");

    use(true);
    EXPECT_EQ(uiText("Sending"), "送信中");
    EXPECT_EQ(uiText("{n} min ago", 12), "12分前");
    EXPECT_EQ(uiText("Load more Feeds"), "Load more Feeds") << "not in the table";
    EXPECT_EQ(uiText("Empty"), "Empty") << "an empty translation would leave a blank button";

    // A table that is not JSON leaves the interface in English.
    table("{\"Sending\": ");
    // The layers stay as they are, so a reload alone is enough to read the rewritten file.
    reloadUiTexts();
    EXPECT_EQ(uiText("Sending"), "Sending");
}

TEST_F(UiTextTest, TheJapaneseTableTranslatesEveryTextItHasAndKeepsThePlaceholders)
{
    // Copied before use(true), which loads the texts.
    fs::copy_file(fs::path(QH_SOURCE_DIR) / "content/lang/ja/GameData/uitext.json", m_root / "base/lang/ja/GameData/uitext.json",
        fs::copy_options::overwrite_existing);
    use(true);
    // A missing or empty entry comes back as the English key, so inequality proves a translation.
    for (const char* english : { "Sending", "I know the answer!", "Hint please!", "Send", "Comment", "Please enter a nickname" })
        EXPECT_NE(uiText(english), english) << english;
    EXPECT_EQ(uiText("{n} days ago", 3), "3日前");
    // The leading space is part of the key.
    EXPECT_EQ(uiText(" has sent you a new Message!").find("{"), std::string::npos);
}

} // namespace
} // namespace qh
