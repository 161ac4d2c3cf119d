// quietholm-report: what players did, from the collector's store, without a server.
#include "ReportFormats.h"
#include "StoreReport.h"

#include "BuildConfig.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage = "usage: quietholm-report (--db FILE | --store URI) [--format text|csv|html|json] [--content DIR]\n"
                               "  --db FILE        the collector's SQLite database\n"
                               "  --store URI      the collector's PostgreSQL database (postgresql://...)\n"
                               "  --format F       text (default), csv, html (the page the server shows at /report) or json\n"
                               "  --content DIR    the game folder, for each riddle's answer mode and story order\n"
                               "                   (default: the source tree's content/)\n";

// Returns the exit status for bad arguments, so main can write "return usage(...)"; status 1 is
// kept for a store or output that fails.
int usage(const std::string& problem)
{
    std::fprintf(stderr, "quietholm-report: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

} // namespace

// Checks all arguments first, then reads the riddles, then the store. The report reaches stdout
// only once it is rendered whole, so a failed read prints nothing there, and warnings go to stderr
// where they cannot mix with CSV or JSON.
int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string location, content, formatName = "text";
    bool contentGiven = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-h" || args[i] == "--help") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Each option other than help takes a value, so a last argument standing alone is wrong:
        // "--db" is told it needs a value, "foo" that it is unknown.
        if (i + 1 >= args.size())
            return usage(args[i].rfind("--", 0) == 0 ? args[i] + " needs a value" : "unknown option " + args[i]);
        // From here args[i - 1] is the option and args[i] its value, whatever the value looks
        // like.
        const std::string& value = args[++i];
        if (args[i - 1] == "--db" || args[i - 1] == "--store") {
            // Both options fill the same location, so a second one of either kind is refused.
            if (!location.empty())
                return usage("give one of --db and --store, once");
            if (args[i - 1] == "--store" && !qh::contentserver::EventStore::isPostgresLocation(value))
                return usage("--store wants a postgresql:// URI");
            // Checked here for a file only; a URI is tried when the store is opened.
            if (args[i - 1] == "--db" && !std::filesystem::exists(value))
                return usage("there is no database " + value);
            location = value;
        } else if (args[i - 1] == "--format") {
            formatName = value;
        } else if (args[i - 1] == "--content") {
            content = value;
            contentGiven = true;
        } else {
            return usage("unknown option " + args[i - 1]);
        }
    }
    if (location.empty())
        return usage("give the store: --db FILE or --store URI");
    auto format = qh::report::formatNamed(formatName);
    if (!format)
        return usage("--format wants text, csv, html or json");

    qh::report::RiddleBook book;
    std::string error;
    if (!contentGiven)
        content = std::string(qh::build::kSourceDir) + "/content";
    if (!book.read(content, error)) {
        // A folder the user named must be readable, but the default one may be absent and the
        // report goes on without it.
        if (contentGiven)
            return usage(error);
        std::fprintf(stderr, "quietholm-report: %s; riddles compared in the usual mode, in the order players met them\n", error.c_str());
    } else if (!error.empty()) {
        // read() also succeeds when it skipped some scenarios; error then names them, and the
        // other riddles are still used.
        std::fprintf(stderr, "quietholm-report: %s\n", error.c_str());
    }

    auto store = qh::contentserver::EventStore::create(location);
    if (!store->open(error, qh::contentserver::EventStore::Access::ReadOnly)) {
        std::fprintf(stderr, "quietholm-report: cannot open %s: %s\n", store->describe().c_str(), error.c_str());
        return 1;
    }
    qh::report::ReportFigures figures;
    // An empty book is passed as null. The book is declared before the figures and so outlives
    // them, which matters because they are given a pointer to it.
    if (!qh::report::figuresOf(*store, book.size() ? &book : nullptr, figures, error)) {
        std::fprintf(stderr, "quietholm-report: cannot read %s: %s\n", store->describe().c_str(), error.c_str());
        return 1;
    }
    std::string text = qh::report::render(figures, *format);
    std::fwrite(text.data(), 1, text.size(), stdout);
    // Flushing here lets a failure to write out buffered text, such as on a full disk, show in the
    // exit status.
    return std::fflush(stdout) == 0 ? 0 : 1;
}
