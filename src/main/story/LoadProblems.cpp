/*
 * Prints what is wrong with a story folder and remembers which character files could not be read.
 * reportLoadProblems fills a map shared by the whole process and noCharacter looks ids up in it,
 * so the file is named only in messages built after the report has run.
 */
#include "LoadProblems.h"

#include "StoryPreflight.h"

#include <map>

namespace qh::story {

namespace {

// Characters whose files could not be read, by id: the file as the checker names it.
std::map<std::string, std::string>& unreadableFiles()
{
    static std::map<std::string, std::string> files;
    return files;
}

} // namespace

std::string noCharacter(const std::string& id)
{
    auto it = unreadableFiles().find(id);
    return "there is no character \"" + id + "\"" + (it == unreadableFiles().end() ? "" : " (" + it->second + " cannot be read)");
}

bool reportLoadProblems(const std::string& contentDir, const char* tool, FILE* out)
{
    bool loads = true;
    size_t unreadable = 0;
    for (const storycheck::LoadProblem& p : storycheck::storyLoadProblems(contentDir)) {
        std::fprintf(out, "%s: %s\n", tool, p.problem.format().c_str());
        // One blocking problem is enough: loads can only go from true to false, while the loop
        // still prints the rest.
        loads &= !p.blocking;
        std::string file = p.problem.file;
        if (!p.blocking && file.ends_with(".scro")) {
            std::string id = file.substr(file.rfind('/') + 1);
            // The extension is five bytes long, so "GameData/noor.scro" becomes "noor.scro" and
            // then the id "noor". Without a slash, rfind gives npos and adding 1 wraps to 0, which
            // keeps the whole name.
            unreadableFiles()[id.substr(0, id.size() - 5)] = file;
        }
        unreadable += !p.blocking;
    }
    if (!loads)
        std::fprintf(out, "%s: the story cannot be loaded until this is fixed (quietholm-story-check tells more)\n", tool);
    else if (unreadable)
        std::fprintf(out, "%s: %s character file%s cannot be read: %s left out of what follows\n\n", tool,
            unreadable == 1 ? "a" : std::to_string(unreadable).c_str(), unreadable == 1 ? "" : "s", unreadable == 1 ? "its character is" : "their characters are");
    std::fflush(out);
    return loads;
}

} // namespace qh::story
