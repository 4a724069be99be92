#include "erp/storage/connection.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <limits>
#include <mutex>

#include "erp/storage/sqlite_connection.h"
#include "erp/storage/storage_error.h"
#include "erp/storage/versions.h"
#include "platform/automation/automation_error.h"
#include "platform/automation/conversions.h"
#include "platform/modules/module_loader.h"

namespace wayfind::erp::storage {

// ---- Statement ----

namespace {
struct ObserverSlot {
  std::mutex mutex;
  std::function<void(const std::string&)> observer;
  std::atomic<bool> set{false};
};
ObserverSlot& observerSlot() {
  static ObserverSlot slot;
  return slot;
}
}  // namespace

void setStatementObserverForTesting(std::function<void(const std::string& sql)> observer) {
  auto& slot = observerSlot();
  std::lock_guard lock(slot.mutex);
  slot.set = static_cast<bool>(observer);
  slot.observer = std::move(observer);
}

Statement::Statement(std::unique_ptr<StatementBackend> backend, std::string sql)
    : backend_(std::move(backend)), sql_(std::move(sql)) {
  if (auto& slot = observerSlot(); slot.set.load(std::memory_order_relaxed)) {
    std::lock_guard lock(slot.mutex);
    if (slot.observer) slot.observer(sql_);
  }
}

Statement::~Statement() = default;

Statement::Statement(Statement&& other) noexcept : backend_(std::move(other.backend_)), sql_(std::move(other.sql_)) {}

Statement& Statement::bind(int index, int32_t v) {
  backend_->bindInt64(index, v);
  return *this;
}
Statement& Statement::bind(int index, int64_t v) {
  backend_->bindInt64(index, v);
  return *this;
}
Statement& Statement::bind(int index, double v) {
  backend_->bindDouble(index, v);
  return *this;
}
Statement& Statement::bind(int index, std::string_view text) {
  backend_->bindText(index, text);
  return *this;
}
Statement& Statement::bindNull(int index) {
  backend_->bindNull(index);
  return *this;
}

Statement& Statement::bind(int index, const platform::Variant& v) {
  using platform::VarType;
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: return bindNull(index);
    case VarType::Boolean: return bind(index, static_cast<int32_t>(v.asBool() ? -1 : 0));
    case VarType::Integer: return bind(index, static_cast<int32_t>(v.asInteger()));
    case VarType::Long: return bind(index, v.asLong());
    case VarType::LongLong: return bind(index, v.asLongLong());
    case VarType::Double: return bind(index, v.asDouble());
    case VarType::Date: return bind(index, v.asDate().serial);
    case VarType::String: return bind(index, std::string_view(v.asString()));
    case VarType::Object: break;
  }
  raiseRefused(kStorageSource, "对象不能作为数据库参数。");
}

bool Statement::step() { return backend_->step(); }
int Statement::run() { return backend_->run(); }
void Statement::reset() { backend_->reset(); }
int Statement::columnCount() const { return backend_->columnCount(); }
std::string Statement::columnName(int col) const { return backend_->columnName(col); }
ValueKind Statement::declaredKind(int col) const { return backend_->declaredKind(col); }
ValueKind Statement::kind(int col) const { return backend_->kind(col); }
int64_t Statement::int64(int col) const { return backend_->int64(col); }
int32_t Statement::int32(int col) const {
  const int64_t v = backend_->int64(col);
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    platform::raise(platform::err::kOverflow, kStorageSource);
  return static_cast<int32_t>(v);
}
double Statement::real(int col) const { return backend_->real(col); }
std::string Statement::text(int col) const { return backend_->text(col); }
std::string_view Statement::textView(int col) const { return backend_->textView(col); }

platform::Variant Statement::value(int col) const {
  switch (kind(col)) {
    case ValueKind::Null: return platform::Variant::null();
    case ValueKind::Integer: {
      const int64_t v = int64(col);
      if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
        return platform::Variant(static_cast<int32_t>(v));
      return platform::Variant(v);
    }
    case ValueKind::Real: return platform::Variant(real(col));
    case ValueKind::Text: break;
  }
  return platform::Variant(text(col));
}

// ---- Connection ----

bool isServerLocation(const std::filesystem::path& location) {
  const std::string& s = location.native();
  return s.rfind("postgresql://", 0) == 0 || s.rfind("postgres://", 0) == 0;
}

void refuseMistakenServerAddress(const std::filesystem::path& location) {
  if (isServerLocation(location)) return;
  std::string_view name = location.native();
  while (!name.empty() && std::isspace(static_cast<unsigned char>(name.front()))) name.remove_prefix(1);
  bool refused = false;
  // "postgresql:" or "postgres:" in any case, with one slash or none.
  for (std::string_view scheme : {"postgresql:", "postgres:"})
    if (name.size() >= scheme.size() && platform::iequals(name.substr(0, scheme.size()), scheme)) refused = true;
  const auto scheme = name.find("://");
  if (scheme != std::string_view::npos && scheme > 0 &&
      std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(scheme),
                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'; }))
    refused = true;
  for (std::string_view key : {"host", "hostaddr", "port", "dbname", "user", "password", "service"}) {
    if (!name.starts_with(key)) continue;
    std::string_view rest = name.substr(key.size());
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
    if (rest.starts_with('=')) refused = true;
  }
  // Not named in the message: such a text may hold a password.
  if (refused)
    raiseDatabaseError("无法打开数据库", "数据库位置不是文件名；服务器的地址应写作 postgresql://用户@主机/数据库");
}

std::string locationForDisplay(const std::filesystem::path& location) {
  std::string s = location.string();
  if (!isServerLocation(location)) return s;
  // postgresql://user:secret@host/db -> postgresql://user@host/db
  // A password given as a parameter ("?password=..."), first: it may hold an "@".
  for (auto p = s.find("password="); p != std::string::npos; p = s.find("password=", p + 1)) {
    const auto end = s.find('&', p);
    s.replace(p, (end == std::string::npos ? s.size() : end) - p, "password=...");
  }
  // A user with a password ("user:" before the first "@"): everything up to
  // the last "@" goes, since a password may carry "/", "?" or "@" written as
  // they are (more is hidden than needed when a later part holds an "@").
  const auto scheme = s.find("://") + 3;
  const auto firstAt = s.find('@', scheme);
  if (firstAt != std::string::npos) {
    const auto colon = s.find(':', scheme);
    if (colon < firstAt) s.erase(colon, s.rfind('@') - colon);
  }
  return s;
}

std::string Connection::displayName() const { return locationForDisplay(path_); }

std::shared_ptr<Connection> Connection::open(const std::filesystem::path& location, Mode mode) {
  if (isServerLocation(location)) {
    // The server back end is a module: a program on a file never loads libpq.
    using Open = void (*)(const std::filesystem::path*, int, std::shared_ptr<Connection>*);
    const auto open = platform::moduleEntry<Open>("libwayfind_pg.so", "wayfind_pg_open", "the PostgreSQL back end");
    std::shared_ptr<Connection> conn;
    open(&location, static_cast<int>(mode), &conn);
    return conn;
  }
  refuseMistakenServerAddress(location);
  return SqliteConnection::open(location, mode);
}

bool Connection::hasUser(int32_t userId, const std::vector<Statement*>& /*alongside*/) {
  auto st = prepare("SELECT 1 FROM t_User WHERE FUserID = ?");
  st.bind(1, userId);
  return st.step();
}

void Connection::serialiseOn(Serial space, int32_t id) {
  if (space == Serial::Identifiers) bumpIdentifierRevision(*this, id);
}

bool Connection::claimIdentifiers(int32_t, const std::vector<int32_t>&) { return true; }

// ---- transactions ----

Transaction::Transaction(Connection& conn, WriteLock lock) : conn_(conn) {
  if (conn_.inTransaction()) {
    savepoint_ = true;
    conn_.exec("SAVEPOINT wayfind_nested;");
    return;
  }
  conn_.beginWrite(lock);
}

Transaction::~Transaction() {
  if (done_) return;
  if (savepoint_) {
    try {
      conn_.exec("ROLLBACK TO SAVEPOINT wayfind_nested; RELEASE SAVEPOINT wayfind_nested;");
    } catch (...) {
      // The outer transaction fails and rolls back as a whole.
    }
  } else {
    conn_.rollback();
  }
}

void Transaction::commit() {
  if (done_) return;
  if (savepoint_) {
    conn_.exec("RELEASE SAVEPOINT wayfind_nested;");
  } else {
    conn_.commit();
  }
  done_ = true;
}

ReadTransaction::ReadTransaction(Connection& conn) : conn_(conn) {
  if (conn_.inTransaction()) return;
  conn_.beginRead();
  owner_ = true;
}

ReadTransaction::~ReadTransaction() {
  if (owner_) conn_.endRead();
}

}  // namespace wayfind::erp::storage
