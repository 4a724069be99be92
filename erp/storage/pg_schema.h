// The rights and row-level security policies by which a PostgreSQL server keeps
// the rights (docs/server-rights.md), and the server's own tables they need.
// The tables themselves are those of schema_tables.h on both back ends.
#pragma once

#include <string>

namespace wayfind::erp::storage::server {

// Applied after the last migration step; every statement may run again.
std::string rights();

// Takes the advisory-lock functions away from every role of the database when
// run by a superuser, and does nothing otherwise ("wayfind db init" runs it).
std::string advisoryLocksTakenAway();

}  // namespace wayfind::erp::storage::server
