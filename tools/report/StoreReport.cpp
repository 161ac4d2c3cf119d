/*
 * Runs every stored event row through a fresh ReportFigures, finishing it only after a complete
 * read, and finds the content folder next to a served root.
 */
#include "StoreReport.h"

#include <filesystem>

namespace qh::report {

bool figuresOf(contentserver::EventStore& store, const RiddleBook* book, ReportFigures& figures, std::string& error)
{
    figures = ReportFigures(book);
    if (!store.forEachRow([&](const contentserver::EventStore::Row& row) { figures.add(row.uuid, row.json); }, error))
        return false;
    figures.finish();
    return true;
}

std::string contentBeside(const std::string& servedRoot)
{
    std::error_code ignored;
    std::filesystem::path parent = std::filesystem::path(servedRoot).lexically_normal();
    // A trailing slash leaves an empty file name, so "/srv/www/" needs two steps up to reach
    // "/srv" where "/srv/www" needs one.
    if (parent.has_filename())
        parent = parent.parent_path();
    else
        parent = parent.parent_path().parent_path();
    if (std::filesystem::exists(parent / "GameData" / "scenariolist", ignored))
        return parent.string();
    return {};
}

} // namespace qh::report
