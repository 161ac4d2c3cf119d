/*
 * Points the process-wide file lookup, settings and credential stores at one content folder and
 * one save folder. A folder or language problem is recorded in m_error while the setup carries on,
 * so a caller has to ask ready() before it uses the engine. The destructor deletes the save folder
 * only if the constructor made it.
 */
#include "StoryEnvironment.h"

#include "platform/storage/ContentLayers.h"
#include "platform/storage/CredentialStore.h"
#include "platform/storage/FileUtils.h"
#include "platform/storage/SettingsStore.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace qh::story {

namespace {

std::string withSlash(std::string dir)
{
    // An empty path stays empty instead of becoming "/", so the constructor can still tell that no
    // save folder was given.
    if (!dir.empty() && dir.back() != '/')
        dir += '/';
    return dir;
}

} // namespace

StoryEnvironment::StoryEnvironment(const std::string& contentDir, const std::string& dataDir, const std::string& lang)
    : m_contentDir(withSlash(contentDir))
    , m_dataDir(withSlash(dataDir))
{
    std::error_code failure;
    if (m_dataDir.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path(failure) / "quietholm-story-XXXXXX").string();
        // mkdtemp writes the real name over the XXXXXX in place, so pattern names the new folder
        // afterwards.
        if (::mkdtemp(pattern.data())) {
            m_temporary = pattern;
            m_dataDir = withSlash(pattern);
        } else {
            m_error = "cannot make a temporary save folder";
        }
    } else if (!std::filesystem::create_directories(m_dataDir, failure) && failure) {
        // create_directories also returns false for a folder that is already there, so only a set
        // error code counts as a failure.
        m_error = "cannot make the save folder " + m_dataDir + ": " + failure.message();
    }
    if (!std::filesystem::exists(m_contentDir + "GameData/scenariolist", failure) && !std::filesystem::exists(m_contentDir + "scenariolist", failure))
        m_error = "no scenario list in " + m_contentDir + " (expected GameData/scenariolist)";
    if (!lang.empty() && !isValidLanguageTag(lang))
        m_error = "\"" + lang + "\" is no language tag (letters, digits, '-' or '_')";
    else if (!lang.empty() && !std::filesystem::is_directory(languageLayerOf(m_contentDir, lang), failure))
        m_error = "no language layer " + languageLayerOf(m_contentDir, lang) + " for --lang " + lang;

    FileUtils& files = FileUtils::instance();
    files.setResourceLayers(contentLayerRoots(m_contentDir, "", lang));
    files.setSearchPaths({ "GameData/", "GameImages/", "GameImages/icon/", "GameImages/scenario/", "GameImages/banner/", "" });
    // This has to come before the two stores below, which take their location from
    // getWritablePath().
    files.setWritablePath(m_dataDir);
    SettingsStore::instance().setFilePath(files.getWritablePath() + "settings.json");
    CredentialStore::instance().setDirectory(files.getWritablePath());
}

StoryEnvironment::~StoryEnvironment()
{
    if (!m_temporary.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_temporary, ignored);
    }
}

bool StoryEnvironment::ready(std::string& error) const
{
    error = m_error;
    return m_error.empty();
}

} // namespace qh::story
