/*
 * Runs the FileUtils singleton and the free helpers for content layers and whole-file reads
 * against real files. A test lays out a small tree in its own temporary directory, points the
 * singleton's root, layers or search paths at it, then checks the resolved paths or the bytes
 * read. The singleton and the process environment outlive a test, so the fixture saves two
 * variables before it and puts everything back after it.
 */
#include "platform/storage/FileUtils.h"
#include "platform/storage/ContentLayers.h"

#include "platform/core/Log.h"
#include "platform/storage/LogCapture.h"
#include "platform/storage/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace qh {
namespace {

using test::TempDir;

// Restores the singleton and the environment the test changed.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string because getenv returns a pointer into the environment, which a
        // later setenv may invalidate. A null result leaves the optional empty, which is how "not
        // set" is told from "set to an empty value".
        if (const char* v = std::getenv("XDG_DATA_HOME"))
            m_savedXdg = v;
        if (const char* v = std::getenv("HOME"))
            m_savedHome = v;
    }
    void TearDown() override
    {
        // The variables go back first: an empty writable path means the default derived from them,
        // so resetting the path earlier could pick up the test's own directories.
        restore("XDG_DATA_HOME", m_savedXdg);
        restore("HOME", m_savedHome);
        auto& files = FileUtils::instance();
        files.setWritablePath("");
        files.setSearchPaths({});
        files.setResourceRoot("");
    }
    static void restore(const char* name, const std::optional<std::string>& value)
    {
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    std::optional<std::string> m_savedXdg, m_savedHome;
    // Destroyed after TearDown, so the singleton no longer points into the directory when it is
    // deleted.
    TempDir m_dir;
};

TEST_F(FileUtilsTest, WritablePathDefaultsUnderXdgThenHomeAndIsCreated)
{
    auto& files = FileUtils::instance();
    ::setenv("XDG_DATA_HOME", m_dir.file("xdg").c_str(), 1);
    // An empty path asks for the default, so it is set after the variable that the default depends
    // on.
    files.setWritablePath("");
    EXPECT_EQ(files.getWritablePath(), m_dir.file("xdg/quietholm/"));
    // Neither xdg nor the folder inside it exists beforehand, so the whole chain has to be
    // created.
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("xdg/quietholm")));

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("HOME", m_dir.file("home").c_str(), 1);
    files.setWritablePath("");
    // With XDG_DATA_HOME unset the default falls back to HOME, with .local/share put in between.
    EXPECT_EQ(files.getWritablePath(), m_dir.file("home/.local/share/quietholm/"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("home/.local/share/quietholm")));
}

TEST_F(FileUtilsTest, WritablePathOverrideGetsTrailingSlashAndIsCreated)
{
    auto& files = FileUtils::instance();
    files.setWritablePath(m_dir.file("a/b/c"));
    // The path was given without a final slash and comes back with one, so a file name can be
    // appended directly.
    EXPECT_EQ(files.getWritablePath(), m_dir.file("a/b/c/"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("a/b/c")));
}

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderRelativeToTheRoot)
{
    m_dir.write("res/first/shared.txt", "first");
    m_dir.write("res/second/shared.txt", "second");
    m_dir.write("res/second/only.txt", "only");
    m_dir.write("res/top.txt", "top");
    m_dir.write("abs/elsewhere.txt", "abs");
    auto& files = FileUtils::instance();
    files.setResourceRoot(m_dir.file("res"));
    // The first two entries are relative to the root and the last is absolute. shared.txt lies in
    // both relative folders, so only their order decides which copy is found.
    files.setSearchPaths({ "first", "second", m_dir.file("abs") });

    EXPECT_EQ(files.fullPathForFilename("shared.txt"), m_dir.file("res/first/shared.txt"));
    EXPECT_EQ(files.fullPathForFilename("only.txt"), m_dir.file("res/second/only.txt"));
    EXPECT_EQ(files.fullPathForFilename("elsewhere.txt"), m_dir.file("abs/elsewhere.txt"));
    // No search path names the root, yet a file lying directly in it is found.
    EXPECT_EQ(files.fullPathForFilename("top.txt"), m_dir.file("res/top.txt"));
    // A name found nowhere comes back unchanged rather than empty, so a returned path does not
    // prove that the file exists.
    EXPECT_EQ(files.fullPathForFilename("missing.txt"), "missing.txt");
    EXPECT_EQ(files.fullPathForFilename("/no/such/file"), "/no/such/file");

    EXPECT_TRUE(files.isFileExist("only.txt"));
    EXPECT_FALSE(files.isFileExist("missing.txt"));
    EXPECT_FALSE(files.isFileExist(m_dir.file("res/first"))); // a folder is not a file
    EXPECT_EQ(files.getStringFromFile("shared.txt"), "first");
}

TEST_F(FileUtilsTest, ResourceLayersAreTriedTopmostFirstThroughEveryFolder)
{
    // The story's own layer wins even where the game keeps the same name in an earlier folder.
    m_dir.write("game/GameData/shared.txt", "game");
    m_dir.write("story/GameImages/shared.txt", "story");
    m_dir.write("game/GameImages/parts.png", "parts");
    m_dir.write("game/top.txt", "top");
    m_dir.write("abs/elsewhere.txt", "abs");
    auto& files = FileUtils::instance();
    // The story folder is passed twice; the repeat is dropped, which leaves two layers with the
    // story at index 0 and the game at index 1.
    files.setResourceLayers({ m_dir.file("story"), m_dir.file("game"), m_dir.file("story") });
    files.setSearchPaths({ "GameData", "GameImages", m_dir.file("abs"), "" });

    EXPECT_EQ(files.resourceLayers().size(), 2u);
    EXPECT_EQ(files.resourceRoot(), m_dir.file("story/"));
    // Layers are the outer loop and folders the inner one: story/GameData has no such file, then
    // story/GameImages has it. With the loops swapped, game/GameData/shared.txt would win.
    EXPECT_EQ(files.fullPathForFilename("shared.txt"), m_dir.file("story/GameImages/shared.txt"));
    EXPECT_EQ(files.fullPathForFilename("parts.png"), m_dir.file("game/GameImages/parts.png"));
    EXPECT_EQ(files.fullPathForFilename("top.txt"), m_dir.file("game/top.txt"));
    EXPECT_EQ(files.fullPathForFilename("elsewhere.txt"), m_dir.file("abs/elsewhere.txt"));
    EXPECT_EQ(files.layerOfPath(files.fullPathForFilename("parts.png")), std::optional<size_t>(1));
    EXPECT_EQ(files.layerOfPath(files.fullPathForFilename("shared.txt")), std::optional<size_t>(0));
    // An absolute search path lies outside both layers, so a file found there has no layer index.
    EXPECT_EQ(files.layerOfPath(files.fullPathForFilename("elsewhere.txt")), std::nullopt);
}

TEST_F(FileUtilsTest, ContentLayersPutEachLanguageLayerOverItsFolder)
{
    m_dir.write("story/GameData/a.scro", "{}");
    m_dir.write("story/lang/ja/GameData/a.scro", "{}");
    m_dir.write("game/lang/ja/ui.json", "{}");
    m_dir.write("game/GameData/b.scro", "{}");
    std::string story = m_dir.file("story"), game = m_dir.file("game");

    // Each language folder sits directly over its own base, so the story's untranslated file still
    // beats the game's translated one.
    EXPECT_EQ(contentLayerRoots(story, game, "ja"),
        (std::vector<std::string> { story + "/lang/ja/", story + "/", game + "/lang/ja/", game + "/" }));
    // Neither tree has a lang/fr folder, so no layer is listed for it.
    EXPECT_EQ(contentLayerRoots(story, game, "fr"), (std::vector<std::string> { story + "/", game + "/" }));
    // The two arguments differ only in the final slash and count as one folder.
    EXPECT_EQ(contentLayerRoots(game, game + "/", "ja"), (std::vector<std::string> { game + "/lang/ja/", game + "/" }));
    // An empty story folder adds no layer, and without a language lang/ja is left out although it
    // exists.
    EXPECT_EQ(contentLayerRoots("", game), (std::vector<std::string> { game + "/" }));
    // A tag that could leave the layer's folder is no language.
    EXPECT_EQ(contentLayerRoots(story, "", "../ja"), (std::vector<std::string> { story + "/" }));
    EXPECT_FALSE(isValidLanguageTag("../x"));
    EXPECT_TRUE(isValidLanguageTag("pt-BR"));
}

TEST_F(FileUtilsTest, WholeFileReadsKeepEveryByte)
{
    // The length is explicit because building from the bare literal would stop at the zero byte
    // and keep only "a".
    std::string bytes("a\0b\xff\n", 5);
    bytes += std::string(200000, 'x');
    m_dir.write("blob.bin", bytes);
    auto& files = FileUtils::instance();
    EXPECT_EQ(files.getStringFromFile(m_dir.file("blob.bin")), bytes);
    auto data = files.getDataFromFile(m_dir.file("blob.bin"));
    ASSERT_TRUE(data);
    EXPECT_EQ(std::string(data->begin(), data->end()), bytes);
    // An empty file is a successful read of no bytes, while a missing file or a directory gives no
    // value at all.
    m_dir.write("empty", "");
    EXPECT_EQ(files.getStringFromFile(m_dir.file("empty")), "");
    EXPECT_FALSE(files.getStringFromFile(m_dir.file("absent")));
    EXPECT_FALSE(files.getDataFromFile(m_dir.path()));
}

TEST_F(FileUtilsTest, WholeFileReadRefusesPipesAndFilesOverItsLimit)
{
    // A pipe is not waited on: the read returns at once instead of blocking for a writer.
    std::string pipe = m_dir.file("pipe");
    // Asserted because a missing pipe would make the two checks below pass for the wrong reason.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    EXPECT_FALSE(readWholeFile(pipe));
    EXPECT_FALSE(FileUtils::instance().getStringFromFile(pipe));

    m_dir.write("ten", "0123456789");
    // Capture starts after the pipe reads, so only messages about the size limit are counted.
    test::LogCapture log;
    // The limit is inclusive: ten bytes pass a limit of 10 silently, and a limit of 9 refuses them
    // with one log line.
    EXPECT_EQ(readWholeFile(m_dir.file("ten"), 10), "0123456789");
    EXPECT_TRUE(log.lines().empty());
    EXPECT_FALSE(readWholeFile(m_dir.file("ten"), 9));
    EXPECT_EQ(log.lines().size(), 1u);
}

} // namespace
} // namespace qh
