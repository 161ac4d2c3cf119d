#pragma once

#include <picojson.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

namespace qh::storycheck::test {

// A minimal story that checks clean, written to a fresh temporary folder. Tests change one thing
// in it and look for the one problem that change must cause.
class StoryFixture {
public:
    StoryFixture();
    ~StoryFixture();

    // The scenario file of a character as JSON, to be changed in place before write().
    picojson::object& scenario(const std::string& id);
    picojson::object& message(const std::string& id, int idx);
    picojson::array& body(const std::string& id);
    picojson::object& profile(const std::string& id);
    // A whole file's text, replacing what the fixture would write.
    void setFile(const std::string& relativePath, const std::string& text);

    std::filesystem::path write();
    const std::filesystem::path& dir() const { return m_dir; }

private:
    std::filesystem::path m_dir;
    std::map<std::string, picojson::value> m_json;
    std::map<std::string, std::string> m_text;
};

picojson::value parseJson(const std::string& text);

} // namespace qh::storycheck::test
