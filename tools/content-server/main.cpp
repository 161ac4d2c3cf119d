// quietholm-content-server: serves content/server read-only on 127.0.0.1 and collects the
// game's analytics uploads into SQLite or PostgreSQL.
#include "BuildConfig.h"
#include "ContentServer.h"
#include "StopWatcher.h"

#include "platform/core/Log.h"

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace qh::contentserver;

#if defined(__SANITIZE_THREAD__)
// Debian's cpp-httplib is a shared library built without ThreadSanitizer: the function-local
// regular expressions it builds once and then reads from every worker are checked through an
// inlined guard the sanitizer never sees, so each first concurrent use looks like a race.
extern "C" const char* __tsan_default_suppressions()
{
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace {

std::string defaultRoot()
{
    struct stat info {};
    if (::stat("content/server", &info) == 0 && S_ISDIR(info.st_mode))
        return "content/server";
    return std::string(qh::build::kSourceDir) + "/content/server";
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            std::fputs(ServerOptions::usage(), stdout);
            return 0;
        }
    }
    std::string error;
    auto options = ServerOptions::parse(args, error);
    if (!options) {
        std::fprintf(stderr, "quietholm-content-server: %s\n%s", error.c_str(), ServerOptions::usage());
        return 2;
    }
    if (options->root.empty())
        options->root = defaultRoot();
    if (options->store.empty() && options->database == ":memory:")
        qh::logLine("content-server: events are kept in memory only (--db FILE keeps them)");

    std::signal(SIGPIPE, SIG_IGN);

    ContentServer server(*options);
    // Declared after the server so that its thread, the only other caller of stop(), is joined
    // before the server is destroyed. It starts before the server binds: a stop signal from then
    // on is one the server answers, never one that kills it half way.
    StopWatcher watcher(options->exitOnStdinEof ? StopWatcher::StandardInput::StopsAtEnd : StopWatcher::StandardInput::Ignored,
        [&server] { server.stop(); });
    if (!watcher.start())
        return 1;
    int port = server.bind();
    if (port < 0)
        return 1;
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);
    server.run();
    return 0;
}
