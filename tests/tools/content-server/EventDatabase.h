#pragma once

#include <sqlite3.h>
#include <string>
#include <vector>

namespace qh::test {

// Column 0 of every row of a query, read straight from the collector's database.
inline std::vector<std::string> column(const std::string& database, const char* sql)
{
    std::vector<std::string> values;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW)
                values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return values;
}

} // namespace qh::test
