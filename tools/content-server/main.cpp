// quietholm-content-server: serves content/server read-only on 127.0.0.1 and collects the
// game's analytics uploads into SQLite.
#include "BuildConfig.h"
#include "ContentServer.h"

#include "platform/core/Log.h"

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace qh::contentserver;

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
    if (options->database == ":memory:")
        qh::logLine("content-server: events are kept in memory only (--db FILE keeps them)");

    // Signals are taken by one thread with sigwait, so stop() never runs inside a signal handler.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    ContentServer server(*options);
    int port = server.bind();
    if (port < 0)
        return 1;
    std::printf("listening on 127.0.0.1:%d\n", port);
    std::fflush(stdout);

    std::thread signalWaiter([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        qh::logLine("content-server: stopping on signal %d", signal);
        server.stop();
    });
    signalWaiter.detach();
    if (options->exitOnStdinEof) {
        std::thread stdinWatcher([&] {
            char buffer[256];
            while (::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
            }
            qh::logLine("content-server: standard input closed, stopping");
            server.stop();
        });
        stdinWatcher.detach();
    }
    server.run();
    return 0;
}
