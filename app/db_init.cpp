#include "app/db_init.h"

#include "app/text_output.h"
#include "erp/demo/demo_company.h"
#include "erp/storage/database.h"
#include "erp/storage/pg_schema.h"
#include "erp/storage/schema.h"

namespace wayfind::app {

int runDbInit(const std::optional<std::string>& location, bool demo, std::ostream& out, std::ostream& err) {
  namespace storage = erp::storage;
  if (location) storage::CurrentDatabase::set(*location);
  const auto path = storage::CurrentDatabase::path();
  const std::string shown = storage::locationForDisplay(path);
  int before = 0;
  if (storage::isServerLocation(path)) {
    auto conn = storage::Connection::open(path);
    before = storage::schemaVersion(*conn);
  } else if (std::filesystem::exists(path)) {
    auto conn = storage::Connection::open(path);
    before = storage::schemaVersion(*conn);
  }
  storage::CurrentDatabase::setDemoSeeder(&erp::demo::loadDemoCompany);
  const bool created = storage::prepareDatabase(path, demo ? storage::Seed::Demo : storage::Seed::None);
  if (created) {
    out << "Created the WayfindInfo tables" << (demo ? " and the demo company" : "") << " in " << shown << ".\n";
  } else if (before == 0) {
    // Another process created the tables between the look and this call's turn.
    out << "Another process created the WayfindInfo tables in " << shown << " meanwhile.\n";
    if (demo) {
      err << "wayfind: the demo company was not loaded; it is loaded into new databases only.\n";
      return 1;
    }
  } else if (before < storage::kSchemaVersion) {
    out << "Migrated " << shown << " from schema version " << before << " to " << storage::kSchemaVersion << ".\n";
  } else {
    out << shown << " already has the WayfindInfo tables (schema version " << before << "); nothing changed.\n";
    if (demo) out << "The demo company is loaded into new databases only.\n";
  }
  if (storage::isServerLocation(path)) {
    // Only a superuser's init takes the advisory locks away from every role.
    auto conn = storage::Connection::open(path);
    conn->exec(storage::server::advisoryLocksTakenAway());
    auto st = conn->prepare(
        "SELECT has_function_privilege('public', 'pg_advisory_lock(bigint)', 'EXECUTE')::int, "
        "(SELECT string_agg(datname, ', ' ORDER BY datname) FROM pg_database WHERE datname <> current_database() "
        "AND datallowconn AND has_database_privilege('public', datname, 'CONNECT'))");
    if (st.step() && (st.int64(0) != 0 || !st.isNull(1))) {
      out << "Note: advisory locks live in one table the whole server shares: one role taking enough of them\n"
             "keeps everybody from connecting. ";
      if (st.int64(0) != 0) out << "Every role may still take them here; run wayfind db init once as a superuser. ";
      if (!st.isNull(1))
        out << "Every role may connect to " << printable(st.text(1))
            << " and take them there; revoke CONNECT from PUBLIC on those. ";
      out << "(docs/server-rights.md, \"Advisory locks\")\n";
    }
  }
  return 0;
}

}  // namespace wayfind::app
