#pragma once

#include "JsonCursor.h"
#include "StoryIndex.h"
#include "UnsavedTexts.h"

#include "platform/json/Node.h"

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace qh::story {

// The story checker behind the editor protocol: every open document's text is checked as it is
// typed and its problems published at their places; labels, flags, character ids and photo
// names are completed, labels and flags lead to where they are defined, and a flag's hover says
// where it is set and read.
class StoryLanguageServer {
public:
    using Send = std::function<void(const std::string&)>;

    // contentDir may be empty: the workspace root or the first opened file's story folder is used.
    // gameContentDir is the game's own content, under which the folder is played (what it gives,
    // such as the pictures a story folder lacks, is no problem); empty for none.
    StoryLanguageServer(std::filesystem::path contentDir, Send send, std::filesystem::path gameContentDir = {});

    // One message from the client. False once the client said "exit".
    bool handle(const std::string& body);
    // 0 when the client shut the server down before it exited, 1 otherwise.
    int exitStatus() const { return m_shutdown ? 0 : 1; }

private:
    void dispatch(const std::string& method, const json::Node* id, const json::Node* params);
    void initialize(const json::Node* params);
    void check();
    void publish(const std::string& uri, const std::string& diagnostics);

    std::string completion(const json::Node* params);
    std::string definition(const json::Node* params);
    std::string hover(const json::Node* params);

    struct At {
        std::filesystem::path path;
        std::string file; // content-relative
        std::string text;
        size_t offset = 0;
        CursorToken token;
    };
    bool locate(const json::Node* params, At& at) const;
    // The text of a story file as the editor has it, or as saved.
    std::string textOf(const std::filesystem::path& path) const;
    std::string location(const NamedPlace& place) const;
    void findContentDir(const std::filesystem::path& file);

    void reply(const json::Node* id, const std::string& result);
    void replyError(const json::Node* id, int code, const std::string& message);

    std::filesystem::path m_contentDir;
    std::filesystem::path m_gameContentDir;
    Send m_send;
    storycheck::UnsavedTexts m_open;
    StoryIndex m_index;
    std::set<std::string> m_published; // documents whose last diagnostics were not empty
    bool m_shutdown = false;
};

// file:///a%20b <-> /a b
std::filesystem::path pathOfUri(std::string_view uri);
std::string uriOfPath(const std::filesystem::path& path);

} // namespace qh::story
