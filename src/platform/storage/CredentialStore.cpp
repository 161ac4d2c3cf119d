/*
 * Keeps a table of named secrets in memory and mirrors it to one encrypted file. The first access
 * reads the key file, opens the sealed data and parses the JSON inside; a change rewrites the
 * whole table under a fresh nonce. The public calls take the mutex and the private helpers rely on
 * it being held, so a helper must not lock again. A data file that cannot be used is moved aside
 * where possible, and the store carries on empty.
 */
#include "platform/storage/CredentialStore.h"

#include "platform/core/Log.h"
#include "platform/json/OutsideJson.h"
#include "platform/storage/AtomicFile.h"
#include "platform/storage/FileUtils.h"

#include <cerrno>
#include <cstdio>
#include <sodium.h>
#include <sys/stat.h>

namespace qh {

namespace {

constexpr const char* kKeyFile = "credentials.key";
constexpr const char* kDataFile = "credentials.dat";
constexpr std::string_view kMagic = "QHC1";
constexpr unsigned kPrivateMode = 0600;
// A few tokens; a larger file is not ours.
constexpr size_t kLargestFile = 16u << 20;

// Wipes the plaintext copies we make on the way to and from the cipher.
struct WipedString {
    std::string bytes;
    ~WipedString()
    {
        if (!bytes.empty())
            sodium_memzero(bytes.data(), bytes.size());
    }
};

bool sodiumReady()
{
    // sodium_init returns 1 when the library was already initialised, so only a negative result is
    // a failure. The outcome is kept for the life of the process, failure included.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

} // namespace

CredentialStore& CredentialStore::instance()
{
    static CredentialStore store;
    return store;
}

std::string CredentialStore::directory() const
{
    // Callers append a file name directly, so the result must end with "/"; setDirectory adds it
    // to a custom directory.
    return m_directory.empty() ? FileUtils::instance().getWritablePath() : m_directory;
}

void CredentialStore::setAside(const std::string& path, const char* reason)
{
    std::string aside = path + ".corrupt";
    // rename replaces an earlier ".corrupt" file, so only the latest one is kept.
    bool moved = std::rename(path.c_str(), aside.c_str()) == 0;
    logLine("CredentialStore: %s %s; starting with no credentials (%s)", path.c_str(), reason,
        moved ? "kept as .corrupt" : "could not move it aside");
}

void CredentialStore::ensureLoaded()
{
    if (!m_loaded)
        load();
}

void CredentialStore::load()
{
    // Set before the work starts, so that an early return below still counts as loaded and later
    // calls do not repeat the failing read and its log line.
    m_loaded = true;
    // Clearing the map frees the strings without overwriting them, so the old secrets are wiped
    // first.
    for (auto& [key, value] : m_values)
        sodium_memzero(value.data(), value.size());
    m_values.clear();
    auto& files = FileUtils::instance();
    std::string dataPath = directory() + kDataFile;
    auto sealed = readWholeFile(dataPath, kLargestFile);
    if (!sealed) {
        // Saved at once, because the lstat below may overwrite errno.
        int error = errno;
        struct stat info {};
        // lstat looks at the entry itself: a symbolic link whose target is missing is handled as
        // an unreadable file, not as a first start.
        if (::lstat(dataPath.c_str(), &info) != 0)
            return; // no secret stored yet
        std::string problem = fileProblem(dataPath, error);
        // The qualifier is needed: the member function of the same name would hide this one.
        std::string aside = qh::setAside(dataPath, false);
        logLine("CredentialStore: cannot read %s (%s); starting with no credentials (%s)", dataPath.c_str(), problem.c_str(),
            aside.empty() ? "it cannot be moved aside either" : ("kept as " + aside).c_str());
        return;
    }
    // The data file stays in place here. persist() stops at the same remembered result, so it will
    // not be overwritten during this run.
    if (!sodiumReady()) {
        logLine("CredentialStore: libsodium failed to initialise");
        return;
    }
    WipedString key;
    if (auto keyBytes = files.getStringFromFile(directory() + kKeyFile))
        key.bytes = std::move(*keyBytes);
    if (key.bytes.size() != crypto_secretbox_KEYBYTES) {
        setAside(dataPath, "has no usable key");
        return;
    }
    const size_t header = kMagic.size() + crypto_secretbox_NONCEBYTES;
    // The smallest valid file is 4 bytes of magic, a 24-byte nonce and a 16-byte tag, 44 in all.
    // Testing the size first also keeps the subtractions below from wrapping: a 100-byte file
    // leaves 72 bytes of cipher and 56 of plaintext.
    if (sealed->size() < header + crypto_secretbox_MACBYTES || sealed->compare(0, kMagic.size(), kMagic) != 0) {
        setAside(dataPath, "is not a credential file");
        return;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data() + kMagic.size());
    const auto* cipher = reinterpret_cast<const unsigned char*>(sealed->data() + header);
    size_t cipherLength = sealed->size() - header;
    WipedString plain;
    plain.bytes.resize(cipherLength - crypto_secretbox_MACBYTES);
    // The tag is verified as part of opening, so an altered file and a wrong key both end in this
    // branch.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.bytes.data()), cipher, cipherLength, nonce,
            reinterpret_cast<const unsigned char*>(key.bytes.data()))
        != 0) {
        setAside(dataPath, "failed its integrity check");
        return;
    }
    picojson::value root;
    std::string error = json::OutsideJson::parse(plain.bytes, root);
    if (!error.empty() || !root.is<picojson::object>()) {
        setAside(dataPath, "holds no credential table");
        return;
    }
    for (auto& [name, value] : root.get<picojson::object>()) {
        // Entries that are not text are left out of the table, so the next persist() drops them
        // from the file too.
        if (!value.is<std::string>())
            continue;
        auto& text = value.get<std::string>();
        m_values[name] = text;
        // The parsed tree is not a WipedString, so each secret is wiped by hand once it has been
        // copied.
        sodium_memzero(text.data(), text.size());
    }
}

bool CredentialStore::persist()
{
    if (!sodiumReady()) {
        logLine("CredentialStore: libsodium failed to initialise");
        return false;
    }
    auto& files = FileUtils::instance();
    std::string keyPath = directory() + kKeyFile;
    WipedString key;
    if (auto keyBytes = files.getStringFromFile(keyPath))
        key.bytes = std::move(*keyBytes);
    if (key.bytes.size() != crypto_secretbox_KEYBYTES) {
        // First secret of this installation (or a damaged key, whose data was set aside at load).
        key.bytes.resize(crypto_secretbox_KEYBYTES);
        crypto_secretbox_keygen(reinterpret_cast<unsigned char*>(key.bytes.data()));
        // The key must reach the disk before any data sealed with it; otherwise a failure in
        // between could leave data that no stored key opens.
        if (!atomicReplaceFile(keyPath, key.bytes, kPrivateMode))
            return false;
    }

    WipedString plain;
    {
        picojson::object table;
        for (const auto& [name, value] : m_values)
            table.emplace(name, picojson::value(value));
        plain.bytes = picojson::value(table).serialize();
        // The JSON table holds its own copies of the secrets, which its destructor would free
        // without wiping.
        for (auto& [name, value] : table)
            sodium_memzero(value.get<std::string>().data(), value.get<std::string>().size());
    }
    std::string sealed(kMagic);
    unsigned char nonce[crypto_secretbox_NONCEBYTES];
    // The key is reused for every write, so each write needs a new nonce. It is not secret and is
    // stored in clear ahead of the cipher, where load() expects it.
    randombytes_buf(nonce, sizeof nonce);
    sealed.append(reinterpret_cast<const char*>(nonce), sizeof nonce);
    size_t header = sealed.size();
    // Room for the tag as well: 56 bytes of JSON give 28 + 56 + 16 = 100 bytes.
    sealed.resize(header + plain.bytes.size() + crypto_secretbox_MACBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(sealed.data() + header),
        reinterpret_cast<const unsigned char*>(plain.bytes.data()), plain.bytes.size(), nonce,
        reinterpret_cast<const unsigned char*>(key.bytes.data()));
    return atomicReplaceFile(directory() + kDataFile, sealed, kPrivateMode);
}

std::string CredentialStore::get(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    return found != m_values.end() ? found->second : std::string();
}

bool CredentialStore::set(std::string_view key, std::string_view secret)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    if (found != m_values.end() && found->second == secret)
        return true;
    m_values.insert_or_assign(std::string(key), std::string(secret));
    return persist();
}

bool CredentialStore::remove(std::string_view key)
{
    std::lock_guard lock(m_mutex);
    ensureLoaded();
    auto found = m_values.find(key);
    if (found == m_values.end())
        return true;
    // Wiped before the erase, which frees the memory as it is.
    sodium_memzero(found->second.data(), found->second.size());
    m_values.erase(found);
    return persist();
}

void CredentialStore::setDirectory(std::string directory)
{
    std::lock_guard lock(m_mutex);
    if (!directory.empty() && directory.back() != '/')
        directory.push_back('/');
    m_directory = std::move(directory);
    // Loads even if a table is already in memory, so entries of the previous directory do not
    // carry over.
    load();
}

} // namespace qh
