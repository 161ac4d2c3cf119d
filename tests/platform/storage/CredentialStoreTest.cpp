/*
 * Checks that the credential store keeps its values encrypted on disk, returns them after a
 * reload, and copes with files that are damaged or cannot be read. The store is a singleton, so
 * each test points it at a temporary folder, and setting the same folder again makes it read the
 * files anew. The failure tests follow one path: store good values, spoil a file, reload, expect
 * empty values and one log line, then store again to show that the store still works.
 */
#include "platform/storage/CredentialStore.h"

#include "platform/storage/LogCapture.h"
#include "platform/storage/TempDir.h"
#include "support/AsPlayer.h"
#include "support/NestedJson.h"

#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

namespace qh {
namespace {

constexpr const char* kToken = "token-7f3a9c-SECRET";
// Bytes outside ASCII show that values come back unchanged, byte for byte.
constexpr const char* kSecret = "secret-Qz81-\xe7\xa7\x98\xe5\xaf\x86";

// An authentic credential file holding plain, sealed with the directory's own key.
void writeSealed(test::TempDir& dir, const std::string& plain)
{
    // The store creates the key file, so something must have been stored in this directory before
    // the call.
    std::string key = dir.read("credentials.key");
    ASSERT_EQ(key.size(), crypto_secretbox_KEYBYTES);
    // The layout is a 4-byte mark, the nonce, then the sealed data. With libsodium's 24-byte nonce
    // the header is 28 bytes long.
    std::string sealed = "QHC1" + std::string(crypto_secretbox_NONCEBYTES, '\x5a');
    size_t header = sealed.size();
    // The sealed data is longer than the plain text by the authentication tag, which
    // crypto_secretbox_easy writes in front of the cipher text. The nonce is read from offset 4,
    // just past the mark.
    sealed.resize(header + plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data() + header), reinterpret_cast<const unsigned char*>(plain.data()),
        plain.size(), reinterpret_cast<const unsigned char*>(sealed.data() + 4), reinterpret_cast<const unsigned char*>(key.data()));
    dir.write("credentials.dat", sealed);
}

class CredentialStoreTest : public ::testing::Test {
protected:
    void SetUp() override { store().setDirectory(m_dir.path()); }
    // The store outlives the fixture, so it must let go of the folder before that is deleted.
    void TearDown() override { store().setDirectory(""); }
    static CredentialStore& store() { return CredentialStore::instance(); }
    unsigned modeOf(const std::string& name)
    {
        struct stat info {};
        // A missing file gives 0, which fails a comparison with 0600 instead of passing unnoticed.
        if (::stat(m_dir.file(name).c_str(), &info) != 0)
            return 0;
        return info.st_mode & 0777;
    }
    void storeBoth()
    {
        ASSERT_TRUE(store().set("KEY_DEFAULTS_TWITTER_TOKEN", kToken));
        ASSERT_TRUE(store().set("KEY_DEFAULTS_TWITTER_SECRET", kSecret));
    }
    test::TempDir m_dir;
};

TEST_F(CredentialStoreTest, SecretsSurviveReloadInPrivateFilesAndNeverInTheClear)
{
    test::LogCapture log;
    storeBoth();
    // From here the values have to come from the files, not from what set left in memory.
    store().setDirectory(m_dir.path());
    EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), kToken);
    EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_SECRET"), kSecret);
    EXPECT_EQ(store().get("absent"), "");

    EXPECT_EQ(modeOf("credentials.dat"), 0600u);
    EXPECT_EQ(modeOf("credentials.key"), 0600u);
    std::string onDisk = m_dir.read("credentials.dat");
    EXPECT_EQ(onDisk.find(kToken), std::string::npos);
    // The names of the entries are encrypted as well, not just their values.
    EXPECT_EQ(onDisk.find("TWITTER"), std::string::npos);
    EXPECT_TRUE(log.lines().empty());

    ASSERT_TRUE(store().remove("KEY_DEFAULTS_TWITTER_TOKEN"));
    // Reloading proves that the removal reached the disk and left the other entry alone.
    store().setDirectory(m_dir.path());
    EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), "");
    EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_SECRET"), kSecret);
}

TEST_F(CredentialStoreTest, DamagedFilesGiveEmptyValuesAndOneLineWithoutTheSecret)
{
    struct Damage {
        const char* name;
        std::function<void(test::TempDir&)> apply;
    };
    // The first five rows fail before any table can be read; cut to 20 bytes, for example, the
    // file is shorter than its header. The last two are sealed with the right key, so they decrypt
    // and fail only as JSON: 1e999 is beyond a double's largest value of about 1.8e308. Their
    // token "t" must not come through either.
    const Damage damages[] = {
        { "flipped cipher byte", [](test::TempDir& d) { auto b = d.read("credentials.dat"); b[b.size() - 3] ^= 0x20; d.write("credentials.dat", b); } },
        { "truncated", [](test::TempDir& d) { d.write("credentials.dat", d.read("credentials.dat").substr(0, 20)); } },
        { "wrong magic", [](test::TempDir& d) { auto b = d.read("credentials.dat"); b[0] = 'X'; d.write("credentials.dat", b); } },
        { "key file lost", [](test::TempDir& d) { std::filesystem::remove(d.file("credentials.key")); } },
        { "other key", [](test::TempDir& d) { d.write("credentials.key", std::string(32, 'k')); } },
        { "number beyond double range", [](test::TempDir& d) { writeSealed(d, R"({"KEY_DEFAULTS_TWITTER_TOKEN":"t","n":1e999})"); } },
        { "deeply nested table", [](test::TempDir& d) {
             writeSealed(d, R"({"KEY_DEFAULTS_TWITTER_TOKEN":"t","n":)" + test::nestedJson("{\"a\":", "}", test::kStackBreakingDepth) + "}");
         } },
    };
    for (const auto& damage : damages) {
        SCOPED_TRACE(damage.name);
        storeBoth();
        damage.apply(m_dir);
        // Starts after the storing and the damage, so only lines from the reload and the reads are
        // counted.
        test::LogCapture log;
        store().setDirectory(m_dir.path());
        EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), "");
        EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_SECRET"), "");
        // Two reads follow the reload, yet the damage is reported just once.
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_TRUE(log.anyContains("CredentialStore"));
        EXPECT_FALSE(log.anyContains(kToken));

        // The store recovers: a new login is kept again.
        ASSERT_TRUE(store().set("KEY_DEFAULTS_TWITTER_TOKEN", "new"));
        store().setDirectory(m_dir.path());
        EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), "new");
        // Clears the file set aside in this round, so that each kind of damage starts without
        // leftovers.
        std::filesystem::remove(m_dir.file("credentials.dat.corrupt"));
    }
}

TEST_F(CredentialStoreTest, AFileThatCannotBeReadIsSetAsideWithOneLine)
{
    for (test::Unusable kind : { test::Unusable::OthersUnreadable, test::Unusable::Directory, test::Unusable::Pipe }) {
        SCOPED_TRACE(test::nameOf(kind));
        // The item set aside may be a folder, hence remove_all. One left from the round before
        // would also satisfy the existence check below by itself.
        std::filesystem::remove_all(m_dir.file("credentials.dat.damaged"));
        storeBoth();
        // The first callback makes the file unusable and the second does the checking; the outcome
        // comes back as a bool and is checked once more here.
        bool passed = test::runAsPlayer(
            m_dir.path(), [&] { test::makeUnusable(m_dir.file("credentials.dat"), kind); },
            [&] {
                test::LogCapture log;
                store().setDirectory(m_dir.path());
                EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), "");
                ASSERT_EQ(log.lines().size(), 1u);
                EXPECT_TRUE(log.anyContains("cannot read " + m_dir.file("credentials.dat"))) << log.lines()[0];
                EXPECT_TRUE(std::filesystem::exists(m_dir.file("credentials.dat.damaged")));
                // With the unusable item out of the way, the same name can be written again, and
                // the reload reads the new file.
                ASSERT_TRUE(store().set("KEY_DEFAULTS_TWITTER_TOKEN", kToken));
                store().setDirectory(m_dir.path());
                EXPECT_EQ(store().get("KEY_DEFAULTS_TWITTER_TOKEN"), kToken);
            });
        EXPECT_TRUE(passed);
    }
}

} // namespace
} // namespace qh
