/*
 * Checks that replacing a file either takes full effect or leaves the old state, and that setting
 * a path aside never overwrites an earlier one. Each test works in its own temporary folder while
 * the fixture collects log lines, so a test can demand silence on success and a single line on
 * failure.
 */
#include "platform/storage/AtomicFile.h"

#include "platform/core/Log.h"
#include "platform/storage/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <vector>

namespace qh {
namespace {

using test::TempDir;

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The view is copied into a string, as its text need not outlive the call. The sink holds
        // this fixture's address, so TearDown must put the former one back before the fixture
        // goes.
        m_previousSink = setLogSink([this](std::string_view line) { m_lines.emplace_back(line); });
    }
    void TearDown() override { setLogSink(std::move(m_previousSink)); }
    // Counts the direct entries, folders included, so a temporary file left beside the target
    // shows up as one too many.
    size_t filesIn(const std::string& dir)
    {
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
    }
    TempDir m_dir;
    std::vector<std::string> m_lines;
    LogSink m_previousSink;
};

TEST_F(AtomicFileTest, CreatesAndReplacesLeavingNoTemporaryFile)
{
    std::string path = m_dir.file("save.svd");
    ASSERT_TRUE(atomicReplaceFile(path, "old"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // The length is given because a plain literal would end at the zero byte: 3 + 1 + 5 = 9.
    ASSERT_TRUE(atomicReplaceFile(path, std::string("new\0bytes", 9)));
    EXPECT_EQ(m_dir.read("save.svd"), std::string("new\0bytes", 9));
    ASSERT_TRUE(atomicReplaceFile(path, ""));
    EXPECT_EQ(m_dir.read("save.svd"), "");
    EXPECT_EQ(filesIn(m_dir.path()), 1u);
    EXPECT_TRUE(m_lines.empty());
}

TEST_F(AtomicFileTest, KeepsTheModeOfTheReplacedFile)
{
    std::string path = m_dir.file("secret");
    m_dir.write("secret", "x");
    ::chmod(path.c_str(), 0600);
    ASSERT_TRUE(atomicReplaceFile(path, "y"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(AtomicFileTest, FailureLeavesOldStateAndLogsOneLine)
{
    // The target is a folder: the rename fails after the temporary file was written.
    std::filesystem::create_directory(m_dir.file("taken"));
    EXPECT_FALSE(atomicReplaceFile(m_dir.file("taken"), "bytes"));
    // The one entry is the target folder itself, so the temporary file has been cleaned up.
    EXPECT_EQ(filesIn(m_dir.path()), 1u);
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("taken")));
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("AtomicFile"), std::string::npos);

    m_lines.clear();
    // Missing parent folders are not created; the call fails.
    EXPECT_FALSE(atomicReplaceFile(m_dir.file("no/such/dir/file"), "bytes"));
    EXPECT_EQ(m_lines.size(), 1u);
    EXPECT_FALSE(atomicReplaceFile("", "bytes"));
}

} // namespace
TEST_F(AtomicFileTest, SetAsideKeepsWhatItMovesAndNeverReplacesAnEarlierOne)
{
    std::filesystem::create_directories(m_dir.file("taken/inside"));
    std::filesystem::create_directories(m_dir.file("taken.damaged"));
    // The plain ".damaged" name is in use, so the next one gets the number 2.
    EXPECT_EQ(setAside(m_dir.file("taken")), m_dir.file("taken.damaged.2"));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("taken.damaged.2/inside")));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.file("taken.damaged")));
    // Writing to this path works now that the folder has moved away, and adds no log line of its
    // own.
    EXPECT_TRUE(atomicReplaceFile(m_dir.file("taken"), "bytes"));
    ASSERT_EQ(m_lines.size(), 1u);
    EXPECT_NE(m_lines[0].find("moved aside"), std::string::npos);

    m_lines.clear();
    EXPECT_EQ(setAside(m_dir.file("missing")), "");
    EXPECT_EQ(m_lines.size(), 1u);
}

} // namespace qh
