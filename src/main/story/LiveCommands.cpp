/*
 * Runs the language server for as long as the client keeps talking. The arguments settle the two
 * content folders, then each message read from the transport goes to the server, whose replies
 * leave through the same transport. The process status comes from the server when it ends the
 * session itself.
 */
#include "LiveCommands.h"

#include "LspTransport.h"
#include "StoryLanguageServer.h"

#include "BuildConfig.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace qh::story {

int runLanguageServer(const std::vector<std::string>& args)
{
    std::filesystem::path contentDir;
    // The game's own content, as the game finds it.
    const char* installed = std::getenv("QUIETHOLM_CONTENT");
    // An environment variable that is set but empty counts as unset.
    std::filesystem::path gameContentDir = installed && installed[0] ? std::filesystem::path(installed)
                                                                     : std::filesystem::path(build::kSourceDir) / "content";
    for (size_t i = 0; i < args.size(); ++i) {
        // An option given last, without its value, fails the size test and ends up in the unknown
        // argument branch with status 2.
        if (args[i] == "--content" && i + 1 < args.size()) {
            contentDir = args[++i];
        } else if (args[i] == "--game" && i + 1 < args.size()) {
            gameContentDir = args[++i];
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::fputs("usage: quietholm-story lsp [--content DIR] [--game DIR]\n"
                       "\n"
                       "A language server for story files on standard input and output: the checker's problems\n"
                       "as you type, completion of labels, flags, character ids and photo names, go to the\n"
                       "definition of a label or flag, and a hover that says where a flag is set and read.\n"
                       "Without --content the story folder is the workspace root (or its content/ folder), or\n"
                       "the folder above the first opened file's GameData/. The story folder is checked as the\n"
                       "game plays it, over the game's own content (--game; by default the game's).\n",
                stdout);
            return 0;
        } else {
            std::fprintf(stderr, "quietholm-story lsp: unknown argument %s (see --help)\n", args[i].c_str());
            return 2;
        }
    }
    LspTransport transport(stdin, stdout);
    // The callback holds transport by reference, so transport has to be declared before the server
    // and outlive it. Without --content the server receives an empty contentDir.
    StoryLanguageServer server(contentDir, [&](const std::string& body) { transport.write(body); }, gameContentDir);
    // A false from handle ends the session with the server's status; a transport that has nothing
    // more to give ends the loop instead.
    while (std::optional<std::string> body = transport.read()) {
        if (!server.handle(*body))
            return server.exitStatus();
    }
    return 1; // the client went away without "exit"
}

} // namespace qh::story
