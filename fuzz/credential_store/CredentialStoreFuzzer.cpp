// Arbitrary bytes as the credential file. The first byte picks the case:
//   0: the bytes as credentials.dat beside a valid key file;
//   1: the bytes as credentials.dat with no key file;
//   2: the bytes as the plaintext table, sealed with the valid key (what only our writer makes).
// The store never crashes and never hands out a secret the file does not authentically hold:
// anything that fails the integrity check reads as empty and is kept aside as .corrupt. A secret
// stored afterwards survives a reload next to the authentic ones.
#include "FuzzCheck.h"
#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/CredentialStore.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sodium.h>
#include <string>

namespace {

constexpr std::string_view kMagic = "QHC1";
constexpr const char* kTokenKey = "KEY_DEFAULTS_TWITTER_TOKEN";
constexpr const char* kSecretKey = "KEY_DEFAULTS_TWITTER_SECRET";

// Fixed so that seed files sealed with it stay authentic across runs.
const unsigned char kKey[crypto_secretbox_KEYBYTES] = { 0x51, 0x48, 0x66, 0x75, 0x7a, 0x7a, 0x2d, 0x6b, 0x65, 0x79, 0x2d,
    0x30, 0x31, 0x9e, 0x27, 0xc4, 0x03, 0xb8, 0x5a, 0x11, 0xe0, 0x6d, 0x42, 0x99, 0x1f, 0x70, 0xaa, 0x08, 0xd3, 0x36, 0x5c,
    0xfe };

std::string g_dir;


void writeFile(const std::string& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string seal(std::string_view plain)
{
    unsigned char nonce[crypto_secretbox_NONCEBYTES] = { 7 };
    std::string sealed(kMagic);
    sealed.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    size_t header = sealed.size();
    sealed.resize(header + plain.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data() + header),
        reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, kKey);
    return sealed;
}

// The plaintext when the file is authentic under the valid key.
std::optional<std::string> openSealed(const std::string& sealed)
{
    const size_t header = kMagic.size() + crypto_secretbox_NONCEBYTES;
    if (sealed.size() < header + crypto_secretbox_MACBYTES || sealed.compare(0, kMagic.size(), kMagic) != 0)
        return std::nullopt;
    std::string plain(sealed.size() - header - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
            reinterpret_cast<const unsigned char*>(sealed.data() + header), sealed.size() - header,
            reinterpret_cast<const unsigned char*>(sealed.data() + kMagic.size()), kKey)
        != 0)
        return std::nullopt;
    return plain;
}

// The text entries of an authentic table; nullopt when it is no table (the file is set aside).
std::optional<std::map<std::string, std::string>> entriesOf(const std::string& plain)
{
    picojson::value root;
    if (!qh::json::OutsideJson::parse(plain, root).empty() || !root.is<picojson::object>())
        return std::nullopt;
    std::map<std::string, std::string> entries;
    for (const auto& [name, value] : root.get<picojson::object>()) {
        if (value.is<std::string>())
            entries[name] = value.get<std::string>();
    }
    return entries;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    char pattern[] = "/dev/shm/qh-fuzz-credentials-XXXXXX";
    const char* made = ::mkdtemp(pattern);
    g_dir = std::string(made ? made : "/tmp") + "/";
    check(sodium_init() >= 0);
    qh::setLogSink([](std::string_view) {});
    if (made)
        std::atexit([] { std::filesystem::remove_all(g_dir); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int mode = data[0] % 3;
    const std::string payload(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string dataPath = g_dir + "credentials.dat";
    const std::string keyPath = g_dir + "credentials.key";
    std::filesystem::remove(dataPath + ".corrupt");
    std::filesystem::remove(keyPath);
    if (mode != 1)
        writeFile(keyPath, std::string_view(reinterpret_cast<const char*>(kKey), sizeof kKey));
    const std::string file = mode == 2 ? seal(payload) : payload;
    writeFile(dataPath, file);

    std::optional<std::map<std::string, std::string>> expected;
    if (mode != 1) {
        if (auto plain = openSealed(file))
            expected = entriesOf(*plain);
    }

    qh::CredentialStore& store = qh::CredentialStore::instance();
    store.setDirectory(g_dir);
    if (expected) {
        check(!std::filesystem::exists(dataPath + ".corrupt"));
        for (const auto& [name, secret] : *expected)
            check(store.get(name) == secret);
    } else {
        // Kept as it was for inspection; nothing of it is handed out.
        check(readFile(dataPath + ".corrupt") == file);
        check(!std::filesystem::exists(dataPath));
    }
    auto expectedSecret = [&](const std::string& name) {
        if (!expected)
            return std::string();
        auto found = expected->find(name);
        return found != expected->end() ? found->second : std::string();
    };
    for (const char* probe : { kTokenKey, kSecretKey, "" })
        check(store.get(probe) == expectedSecret(probe));

    // A new login is kept next to what the file authentically held.
    const std::string fresh = "fresh-\x01\xff" + payload.substr(0, 8);
    check(store.set(kTokenKey, fresh));
    store.setDirectory(g_dir);
    check(store.get(kTokenKey) == fresh);
    if (expected) {
        for (const auto& [name, secret] : *expected) {
            if (name != kTokenKey)
                check(store.get(name) == secret);
        }
    }
    check(store.get(kSecretKey) == expectedSecret(kSecretKey));
    return 0;
}
