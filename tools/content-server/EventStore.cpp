/*
 * Chooses PostgreSQL or SQLite by how a location begins.
 */
#include "EventStore.h"

#include "PostgresEventStore.h"
#include "SqliteEventStore.h"

namespace qh::contentserver {

bool EventStore::isPostgresLocation(const std::string& location)
{
    // rfind from position 0 can match only there, so a path with the scheme further on stays
    // SQLite.
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<EventStore> EventStore::create(const std::string& location)
{
    if (isPostgresLocation(location))
        return std::make_unique<PostgresEventStore>(location);
    return std::make_unique<SqliteEventStore>(location);
}

} // namespace qh::contentserver
