#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/automation/automation_error.h"
#include "platform/automation/conversions.h"

#include <sqlite3.h>

#include "comma_locale.h"
#include "erp/middletier/erp_test_db.h"
#include "erp/storage/bulk_insert.h"
#include "erp/storage/connection.h"
#include "erp/storage/database.h"
#include "erp/storage/pg_sql.h"
#include "erp/storage/recordset_builder.h"
#include "erp/storage/schema.h"
#include "erp/storage/storage_error.h"
#include "erp/storage/versions.h"

using namespace wayfind;
using namespace wayfind::erp;
using erp::testing::TempDatabase;

namespace {

int64_t countRows(storage::Connection& conn, const std::string& table) {
  auto st = conn.prepare("SELECT COUNT(*) FROM " + table);  // table names are the test's own
  st.step();
  return st.int64(0);
}

}  // namespace

TEST(StorageSchema, NewDatabaseGetsVersionOneWalAndForeignKeys) {
  if (erp::testing::onServer()) GTEST_SKIP() << "SQLite file settings";
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  EXPECT_EQ(storage::schemaVersion(conn), storage::kSchemaVersion);
  auto pragma = [&](storage::Connection& c, const char* name) {
    auto st = c.prepare(std::string("PRAGMA ") + name);
    return st.step() ? st.text(0) : std::string();
  };
  EXPECT_EQ(pragma(conn, "journal_mode"), "wal");
  EXPECT_EQ(pragma(conn, "foreign_keys"), "1");
  const std::string id = storage::instanceId(conn);
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(countRows(conn, "t_User"), 0);
  EXPECT_FALSE(storage::ensureSchema(conn));  // already current: nothing to do
  // Made by somebody else first: this call creates nothing and seeds nothing.
  EXPECT_FALSE(storage::prepareDatabase(db.path(), storage::Seed::Demo));
  EXPECT_EQ(countRows(conn, "t_User"), 0);
  const auto fresh = db.folder() / "fresh.sqlite";
  EXPECT_TRUE(storage::prepareDatabase(fresh, storage::Seed::None));
  // Ours, put back in another journal mode (a copy made with VACUUM INTO): WAL again.
  conn.exec("PRAGMA journal_mode = DELETE");
  storage::releaseThreadConnections();
  EXPECT_EQ(pragma(*storage::connectionFor(db.path()), "journal_mode"), "wal");
}

TEST(StorageSchema, ANewFileLockedByAnotherOpeningProcessIsWaitedForNotRefused) {
  if (erp::testing::onServer()) GTEST_SKIP() << "SQLite file locks";
  TempDatabase folder(storage::Seed::None);
  const auto path = folder.folder() / "new.sqlite";
  // Another process starting on the same new file holds its lock a moment; the
  // switch to the write-ahead log meets it without the busy handler's wait.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE;", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    sqlite3_exec(other, "COMMIT;", nullptr, nullptr, nullptr);
  });
  storage::ConnectionPtr conn;
  EXPECT_NO_THROW(conn = storage::Connection::open(path));
  release.join();
  sqlite3_close(other);
  ASSERT_TRUE(conn);
  auto st = conn->prepare("PRAGMA journal_mode");
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), "wal");
}

TEST(StorageSchema, FileFromNewerProgramIsRefusedUntouched) {
  TempDatabase db(storage::Seed::None);
  {
    auto conn = storage::Connection::open(db.path());
    if (erp::testing::onServer())
      conn->exec("UPDATE t_WayfindMeta SET FValue = '99' WHERE FKey = 'SchemaVersion'; CREATE TABLE t_Future(x int);");
    else
      conn->exec("PRAGMA user_version = 99; CREATE TABLE t_Future(x);");
  }
  storage::releaseThreadConnections();
  try {
    storage::connectionFor(db.path());
    FAIL() << "a newer schema must be refused";
  } catch (const platform::AutomationError& e) {
    EXPECT_EQ(e.number(), platform::err::kInvalidProcedureCall);
    EXPECT_NE(e.description().find("99"), std::string::npos);
  }
  auto conn = storage::Connection::open(db.path());
  EXPECT_EQ(storage::schemaVersion(*conn), 99);
  EXPECT_EQ(countRows(*conn, "t_Future"), 0);
}

TEST(StorageSchema, AnotherProgramsFileIsRefusedAndKeepsItsJournal) {
  if (erp::testing::onServer()) GTEST_SKIP() << "SQLite files";
  TempDatabase dir(storage::Seed::None);
  for (const char* made : {"CREATE TABLE notes(body);", "PRAGMA user_version = 99; CREATE TABLE t_Future(x);"}) {
    SCOPED_TRACE(made);
    const std::filesystem::path path = dir.path().string() + ".other";
    std::filesystem::remove(path);
    {
      auto conn = storage::Connection::open(path);
      conn->exec(std::string("PRAGMA journal_mode = DELETE; ") + made);
    }
    storage::releaseThreadConnections();
    EXPECT_THROW(storage::connectionFor(path), platform::AutomationError);
    auto conn = storage::Connection::open(path, storage::Connection::Mode::ReadOnly);
    auto mode = conn->prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.text(0), "delete");
    EXPECT_EQ(countRows(*conn, "sqlite_master"), 1);
    conn.reset();
    std::filesystem::remove(path);
  }
}

TEST(StorageSchema, FailingSeederLeavesAnEmptyFileThatTheNextOpenFills) {
  if (erp::testing::onServer()) GTEST_SKIP() << "SQLite file; a server database is made by db init";
  TempDatabase db(storage::Seed::None);
  auto conn = storage::Connection::open(db.path());
  EXPECT_THROW(storage::ensureSchema(*conn, [](storage::Connection&) { throw std::runtime_error("disk full"); }),
               std::runtime_error);
  EXPECT_EQ(storage::schemaVersion(*conn), 0);
  {
    // Closed before the next open: a reading statement would keep the migration
    // from rebuilding tables.
    auto tables = conn->prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'");
    tables.step();
    EXPECT_EQ(tables.int64(0), 0);
  }
  bool seeded = false;
  EXPECT_TRUE(storage::ensureSchema(*conn, [&](storage::Connection&) { seeded = true; }));
  EXPECT_TRUE(seeded);
  EXPECT_EQ(storage::schemaVersion(*conn), storage::kSchemaVersion);
}

TEST(StorageSchema, OlderFileMigratesKeepingItsData) {
  TempDatabase db;
  const std::string instance = storage::instanceId(db.conn());
  const int64_t users = countRows(db.conn(), "t_User");
  const int64_t functions = countRows(db.conn(), "t_NavDetailFunc");
  // The database as the first version of the program left it.
  storage::releaseThreadConnections();
  {
    auto old = storage::Connection::open(db.path());
    // On a server also its rights of then: a table-wide DELETE (which let a role
    // lock the table against readers) and advisory write locks.
    if (erp::testing::onServer())
      old->exec("DROP TABLE t_NavUnInsHidden; DROP TABLE t_NavSysState; DROP TABLE t_WayfindRetiredId; "
                "DROP FUNCTION wayfind_lock(integer, integer); GRANT DELETE ON t_NavUserSubFunc TO wayfind_user; "
                "UPDATE t_WayfindMeta SET FValue = '1' WHERE FKey = 'SchemaVersion';"
                "ALTER TABLE t_NavVersion DROP COLUMN FStamp;");
    else
      old->exec("DROP TABLE t_NavUnInsHidden; DROP TABLE t_NavSysState; DROP TABLE t_WayfindRetiredId; "
                "DROP TRIGGER t_NavUserTopClass_retired; DROP TRIGGER t_NavUserSubSystem_retired; "
                "DROP TRIGGER t_NavUserSubFunc_retired; DROP TRIGGER t_NavUserDetailFunc_retired; "
                "PRAGMA user_version = 1;"
                "ALTER TABLE t_NavVersion DROP COLUMN FStamp;");
  }
  auto& conn = *storage::connectionFor(db.path());
  EXPECT_EQ(storage::schemaVersion(conn), storage::kSchemaVersion);
  EXPECT_EQ(countRows(conn, "t_NavSysState"), 0);
  EXPECT_EQ(countRows(conn, "t_NavUnInsHidden"), 0);
  EXPECT_EQ(countRows(conn, "t_User"), users);  // not seeded a second time
  EXPECT_EQ(countRows(conn, "t_NavDetailFunc"), functions);
  EXPECT_EQ(storage::instanceId(conn), instance);
  if (erp::testing::onServer()) {
    auto rights = conn.prepare(
        "SELECT has_table_privilege('wayfind_user', 't_navusersubfunc', 'DELETE'), "
        "to_regprocedure('wayfind_lock(integer,integer)') IS NOT NULL");
    ASSERT_TRUE(rights.step());
    EXPECT_EQ(rights.int64(0), 0);
    EXPECT_EQ(rights.int64(1), 1);
  }
}

TEST(StorageTransaction, RollsBackUnlessCommittedAndNestsAsSavepoint) {
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  {
    storage::Transaction tx(conn);
    conn.prepare("INSERT INTO t_User(FUserID, FName) VALUES (16384, 'a')").run();
  }
  EXPECT_EQ(countRows(conn, "t_User"), 0);
  {
    storage::Transaction outer(conn);
    conn.prepare("INSERT INTO t_User(FUserID, FName) VALUES (16384, 'a')").run();
    {
      storage::Transaction inner(conn);
      conn.prepare("INSERT INTO t_User(FUserID, FName) VALUES (16385, 'b')").run();
    }  // inner rolled back alone
    outer.commit();
  }
  EXPECT_EQ(countRows(conn, "t_User"), 1);
  EXPECT_FALSE(conn.inTransaction());
}

TEST(StorageStatement, BindsValuesVerbatimAndReportsBadSql) {
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  const std::string hostile = "O'Brien\"; DROP TABLE t_User; --";
  conn.prepare("INSERT INTO t_User(FUserID, FName, FDescription) VALUES (?, ?, ?)")
      .bindAll(16384, hostile, platform::Variant(std::string("x")))
      .run();
  auto st = conn.prepare("SELECT FName FROM t_User WHERE FName = ?");
  st.bind(1, hostile);
  ASSERT_TRUE(st.step());
  EXPECT_EQ(st.text(0), hostile);
  EXPECT_EQ(countRows(conn, "t_User"), 1);
  try {
    conn.prepare("SELEKT 1").step();  // a server checks a text where it first runs
    FAIL();
  } catch (const platform::AutomationError& e) {
    EXPECT_EQ(e.number(), storage::kDatabaseError);
    EXPECT_NE(e.description().find("SELEKT"), std::string::npos);
  }
  // The database refuses texts longer than the field's size even if a writer forgot to check.
  EXPECT_THROW(conn.prepare("INSERT INTO t_User(FUserID, FName) VALUES (16385, ?)").bind(1, std::string(81, 'x')).run(),
               platform::AutomationError);
}

// Reads sent together (one round trip to a server) answer as if run one by
// one, a text run before is prepared on the way, the caller's check learns who
// the session is, and a failing read names itself and leaves the connection
// usable, with no transaction left open.
TEST(StorageStatement, ReadsSentTogetherAnswerInOrderAndAFailureSpoilsNothing) {
  TempDatabase db;
  auto& conn = db.conn();
  const char* byId = "SELECT FName FROM t_User WHERE FUserID = ?";
  auto name = [&](int32_t id) {
    auto st = conn.prepare(byId);
    st.bind(1, id);
    return st.step() ? st.text(0) : std::string("-");
  };
  const std::string first = name(16385);  // run once: the next run of the text is prepared
  for (int round = 0; round < 2; ++round) {
    storage::ReadTransaction rt(conn);
    auto count = conn.prepare("SELECT COUNT(*) FROM t_User WHERE FUserID >= ?");
    count.bind(1, 16384);
    auto again = conn.prepare(byId);
    again.bind(1, 16385);
    auto none = conn.prepare(byId);
    none.bind(1, 4242);
    std::vector<storage::Statement*> reads{&count, &again, &none};
    ASSERT_TRUE(conn.hasUser(16385, reads));
    EXPECT_FALSE(conn.hasUser(4242));
    ASSERT_TRUE(count.step());
    EXPECT_EQ(count.int64(0), 11);
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.text(0), first);
    EXPECT_FALSE(again.step());
    EXPECT_FALSE(none.step());
  }
  EXPECT_FALSE(conn.inTransaction());
  {
    storage::ReadTransaction rt(conn);
    auto good = conn.prepare("SELECT COUNT(*) FROM t_User");
    try {
      auto bad = conn.prepare("SELECT FName FROM t_NoSuchTable");  // a file checks the text here
      conn.runTogether({&good, &bad});
      bad.step();
      FAIL() << "a read of a missing table answered";
    } catch (const platform::AutomationError& e) {
      EXPECT_EQ(e.number(), storage::kDatabaseError);
      EXPECT_NE(e.description().find("t_NoSuchTable"), std::string::npos) << e.description();
    }
  }
  EXPECT_FALSE(conn.inTransaction());
  EXPECT_EQ(name(16385), first);
  EXPECT_EQ(countRows(conn, "t_User"), 18);
}

// A server URI's own session settings are kept, but never lift the bounds
// every session of the program has.
TEST(StorageServer, UriSettingsAreKeptBesideTheSessionBounds) {
  if (!erp::testing::onServer()) GTEST_SKIP() << "server sessions";
  TempDatabase db;
  const std::string uri = db.path().string() + "&options=-c%20work_mem%3D5MB%20-c%20lock_timeout%3D0";
  for (auto mode : {storage::Connection::Mode::ReadWrite, storage::Connection::Mode::ReadOnly}) {
    auto conn = storage::Connection::open(uri, mode);
    auto st = conn->prepare(
        "SELECT current_setting('work_mem'), current_setting('lock_timeout'), "
        "current_setting('default_transaction_read_only'), current_setting('client_encoding')");
    ASSERT_TRUE(st.step());
    EXPECT_EQ(st.text(0), "5MB");
    EXPECT_EQ(st.text(1), "5s");
    EXPECT_EQ(st.text(2), mode == storage::Connection::Mode::ReadOnly ? "on" : "off");
    EXPECT_EQ(st.text(3), "UTF8");
  }
}

TEST(StorageVersions, BumpsAreMonotonicAndTextsDifferAcrossDatabases) {
  std::string firstText;
  {
    TempDatabase db(storage::Seed::None);
    auto& conn = db.conn();
    conn.prepare("INSERT INTO t_User(FUserID, FName) VALUES (16384, 'a')").run();
    EXPECT_EQ(storage::userRevision(conn, 16384), 0);
    const std::string before = storage::userVersionText(conn, 16384);
    {
      storage::Transaction tx(conn);
      EXPECT_EQ(storage::bumpUserRevision(conn, 16384), 1);
      EXPECT_EQ(storage::bumpUserRevision(conn, 16384), 2);
      tx.commit();
    }
    EXPECT_NE(storage::userVersionText(conn, 16384), before);
    // A template change changes every user's version (the user data carries the
    // template's profile defaults).
    const std::string userBefore = storage::userVersionText(conn, 16384);
    const std::string tplBefore = storage::templateVersionText(conn);
    storage::bumpTemplateRevision(conn);
    EXPECT_NE(storage::userVersionText(conn, 16384), userBefore);
    EXPECT_NE(storage::templateVersionText(conn), tplBefore);
    firstText = storage::templateVersionText(conn);
    EXPECT_THROW(storage::bumpUserRevision(conn, 0), platform::AutomationError);
    // Two copies of one database (or a backup put back) changed apart reach the
    // same counters with other rows; their texts differ all the same. Each
    // change here is rolled back, so both start where the database stands.
    const auto changedApart = [&] {
      storage::Transaction tx(conn);
      storage::bumpTemplateRevision(conn);
      storage::bumpUserRevision(conn, 16384);
      return std::pair(storage::templateVersionText(conn), storage::userVersionText(conn, 16384));
    };
    const auto one = changedApart(), other = changedApart();
    EXPECT_EQ(storage::templateVersionText(conn), firstText);
    EXPECT_NE(one.first, other.first);
    EXPECT_NE(one.second, other.second);
  }
  TempDatabase again(storage::Seed::None);
  auto& conn = again.conn();
  storage::bumpTemplateRevision(conn);
  // Same revision number, another database: the cache file of the first never matches.
  EXPECT_EQ(storage::templateRevision(conn), 2);
  EXPECT_NE(storage::templateVersionText(conn), firstText);
}

TEST(StorageRecordset, SchemaTypedAndResultTypedRecordsets) {
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  conn.exec("INSERT INTO t_User(FUserID, FName, FDescription) VALUES (16384, '张三', ''), (16385, 'Li', 'x')");
  auto st = conn.prepare("SELECT FUserID, FName FROM t_User ORDER BY FUserID");
  auto rs = storage::recordsetFromStatement(st, {storage::intField("FUserID"), storage::textField("FName", 80)});
  ASSERT_EQ(rs->RecordCount(), 2);
  EXPECT_EQ(rs->fieldInfo(1).definedSize, 80);
  EXPECT_EQ(rs->fieldInfo(1).type, platform::DataType::VarWChar);
  EXPECT_FALSE(rs->isBOF());
  EXPECT_EQ(rs->value("FName").asString(), "张三");

  // A truth value reads as 1 or 0 on either back end, as text too; a text's
  // view stays whole while other cells of its row are read.
  auto truth = conn.prepare("SELECT FUserID > 16384, FName, FUserID FROM t_User ORDER BY FUserID");
  for (const auto& [later, name] : {std::pair{"0", "张三"}, std::pair{"1", "Li"}}) {
    ASSERT_TRUE(truth.step());
    const std::string_view view = truth.textView(1);
    EXPECT_EQ(truth.text(0), later);
    EXPECT_EQ(truth.int64(0), later[0] - '0');
    EXPECT_EQ(truth.int64(2) - 16384, later[0] - '0');
    EXPECT_EQ(view, name);
  }

  auto typed = conn.prepare("SELECT FUserID, FName AS UserName, 1.5 AS Ratio, 9999999999 AS Big FROM t_User");
  auto rs2 = storage::recordsetTypedFromResult(typed);
  EXPECT_EQ(rs2->fieldInfo(0).type, platform::DataType::Integer);
  EXPECT_TRUE(platform::iequals(rs2->fieldInfo(1).name, "UserName")) << rs2->fieldInfo(1).name;
  EXPECT_EQ(rs2->fieldInfo(1).type, platform::DataType::VarWChar);
  EXPECT_EQ(rs2->fieldInfo(1).definedSize, 2);  // the longest value, in characters
  EXPECT_EQ(rs2->fieldInfo(2).type, platform::DataType::Double);
  EXPECT_EQ(rs2->fieldInfo(3).type, platform::DataType::BigInt);

  // Every cell as its field keeps it: Nulls stay Null in every type, integers
  // in a column with reals become reals, a column of numbers and texts keeps
  // each value as it came, a column of Nulls only is text. (The builder is
  // the same on either back end; a column of mixed kinds is SQLite's.)
  using platform::Variant;
  auto file = storage::Connection::open(db.folder() / "typed.db");
  auto mixed = file->prepare(
      "SELECT * FROM (SELECT 1 AS A, '张三' AS B, 1.5 AS C, 9999999999 AS D, 7 AS E, NULL AS F "
      "UNION ALL SELECT NULL, '', 2, -5, 'x', NULL UNION ALL SELECT -3, NULL, NULL, NULL, 2.5, NULL)");
  auto rs3 = storage::recordsetTypedFromResult(mixed);
  const std::vector<platform::DataType> types{platform::DataType::Integer, platform::DataType::VarWChar,
                                              platform::DataType::Double,  platform::DataType::BigInt,
                                              platform::DataType::Variant, platform::DataType::VarWChar};
  const std::vector<std::vector<Variant>> rows{
      {Variant(1), Variant(std::string("张三")), Variant(1.5), Variant(int64_t{9999999999}), Variant(7), Variant::null()},
      {Variant::null(), Variant(std::string()), Variant(2.0), Variant(int64_t{-5}), Variant(std::string("x")), Variant::null()},
      {Variant(-3), Variant::null(), Variant::null(), Variant::null(), Variant(2.5), Variant::null()}};
  ASSERT_EQ(rs3->storedRowCount(), rows.size());
  for (int f = 0; f < 6; ++f) EXPECT_EQ(rs3->fieldInfo(f).type, types[static_cast<size_t>(f)]) << f;
  for (size_t r = 0; r < rows.size(); ++r)
    for (int f = 0; f < 6; ++f)
      EXPECT_EQ(rs3->storedValue(r, f), rows[r][static_cast<size_t>(f)])
          << "row " << r << " field " << f << ": " << rs3->storedValue(r, f).debugString();
  auto none = conn.prepare("SELECT FUserID, FName FROM t_User WHERE FUserID < 0");
  auto rs4 = storage::recordsetTypedFromResult(none);
  EXPECT_EQ(rs4->RecordCount(), 0);
  EXPECT_TRUE(rs4->isEOF());
}

// Big results go in a batch at a time and their texts' area grows past the
// size where it is mapped memory; a row that takes the converting way part-way
// through keeps every row before and after it; the expected count is a hint.
TEST(StorageRecordset, ManyRowsInBatchesWithAConvertedRowAndAnyHint) {
  // The builder is the same on either back end; the query is SQLite's.
  TempDatabase db(storage::Seed::None);
  auto file = storage::Connection::open(db.folder() / "batches.db");
  auto& conn = *file;
  constexpr int kRows = 6000;
  const std::vector<storage::FieldSpec> fields{storage::intField("N"), storage::textField("T", 0),
                                               storage::intField("M")};
  struct Case {
    int convertedRow;  // 0: none
    size_t hint;
  };
  for (const Case c : {Case{0, 0}, Case{0, kRows}, Case{2100, 100}, Case{5999, 100000}}) {
    SCOPED_TRACE(::testing::Message() << "converted row " << c.convertedRow << ", hint " << c.hint);
    auto st = conn.prepare(
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < ?1) "
        "SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i || replace(hex(zeroblob(500)), '0', 'x') END, "
        "CASE WHEN i = ?2 THEN i * 1.0 ELSE -i END FROM r");
    st.bindAll(kRows, c.convertedRow);
    auto rs = storage::recordsetFromStatement(st, fields, c.hint);
    ASSERT_EQ(rs->storedRowCount(), static_cast<size_t>(kRows));
    for (int i = 1; i <= kRows; ++i) {
      const size_t row = static_cast<size_t>(i - 1);
      ASSERT_EQ(rs->storedValue(row, 0).asLong(), i);
      const auto text = rs->storedValue(row, 1);
      if (i % 7 == 0) ASSERT_TRUE(text.isNull()) << i;
      else ASSERT_EQ(text.asString(), std::to_string(i) + std::string(1000, 'x'));
      ASSERT_EQ(rs->storedValue(row, 2).asLong(), i == c.convertedRow ? i : -i);
    }
  }
}

TEST(StorageLocation, HostSettingBeatsEnvironmentWhichBeatsDefault) {
  storage::CurrentDatabase::reset();
  setenv("XDG_DATA_HOME", "/tmp/xdg-test", 1);
  unsetenv("WAYFIND_DB");
  EXPECT_EQ(storage::CurrentDatabase::path(), std::filesystem::path("/tmp/xdg-test/wayfind/wayfind.db"));
  setenv("WAYFIND_DB", "/tmp/env.db", 1);
  EXPECT_EQ(storage::CurrentDatabase::path(), std::filesystem::path("/tmp/env.db"));
  storage::CurrentDatabase::set("/tmp/host.db");
  EXPECT_EQ(storage::CurrentDatabase::path(), std::filesystem::path("/tmp/host.db"));
  storage::CurrentDatabase::reset();
  unsetenv("WAYFIND_DB");
  // A relative XDG_DATA_HOME would name another file in every folder started from.
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_DATA_HOME", "relative/xdg", 1);
  setenv("HOME", "/tmp/home-test", 1);
  EXPECT_EQ(storage::CurrentDatabase::path(), std::filesystem::path("/tmp/home-test/.local/share/wayfind/wayfind.db"));
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
}

// A file whose name starts "file:" is that file, never an SQLite URI (this one
// would keep the database in memory, and nothing would be saved).
TEST(StorageLocation, ANameStartingFileIsAFileNotAUri) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("wayfind-file-name-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path back = fs::current_path();
  fs::current_path(dir);
  const std::string name = "file:company.db?mode=memory";
  {
    auto conn = storage::Connection::open(name);
    conn->exec("CREATE TABLE t_Kept(x INTEGER)");
  }
  EXPECT_TRUE(fs::is_regular_file(dir / name));
  fs::current_path(back);
  fs::remove_all(dir);
}

TEST(StorageText, Utf8AndLengthChecks) {
  EXPECT_TRUE(storage::isValidUtf8("凭证 abc"));
  EXPECT_FALSE(storage::isValidUtf8("\xff\xfe"));
  EXPECT_FALSE(storage::isValidUtf8("\xc0\xaf"));          // overlong "/"
  EXPECT_FALSE(storage::isValidUtf8("\xed\xa0\x80"));      // surrogate
  EXPECT_FALSE(storage::isValidUtf8("\xe5\x87"));          // cut short
  EXPECT_NO_THROW(storage::checkText("t", "名称", std::string(50, 'a'), 50));
  EXPECT_THROW(storage::checkText("t", "名称", std::string(51, 'a'), 50), platform::AutomationError);
  // 50 Chinese characters are 150 bytes and still fit 50 characters.
  std::string chinese;
  for (int i = 0; i < 50; ++i) chinese += "凭";
  EXPECT_NO_THROW(storage::checkText("t", "名称", chinese, 50));
}

TEST(StorageServerSql, ParametersAreNumberedAsTheServerWantsOutsideQuotesAndComments) {
  using storage::toServerParameters;
  EXPECT_EQ(toServerParameters("SELECT a FROM t WHERE b = ? AND c = ?").text, "SELECT a FROM t WHERE b = $1 AND c = $2");
  // "?N" keeps its number; a bare "?" after it counts on from the largest.
  auto mixed = toServerParameters("SELECT ?2, ?1, ?, ?");
  EXPECT_EQ(mixed.text, "SELECT $2, $1, $3, $4");
  EXPECT_EQ(mixed.used, (std::vector<bool>{true, true, true, true}));
  // Question marks inside texts, quoted names and comments are not parameters.
  EXPECT_EQ(toServerParameters("SELECT 'a?b', \"x?\" FROM t -- why?\nWHERE y = ? /* ? */").text,
            "SELECT 'a?b', \"x?\" FROM t -- why?\nWHERE y = $1 /* ? */");
  EXPECT_EQ(toServerParameters("SELECT 'it''s ?', ?").text, "SELECT 'it''s ?', $1");
  // A parameter that is bound but never used is reported as such.
  auto gap = toServerParameters("SELECT x FROM t WHERE u = ?2");
  EXPECT_EQ(gap.used, (std::vector<bool>{false, true}));
}

// A role without the DELETE right deletes through the server's function; only
// a plain "DELETE FROM table ..." is taken apart, anything else stays as it is.
TEST(StorageServerSql, DeletesAreTakenApartOnlyWhenTheirShapeIsPlain) {
  struct Case {
    const char* sql;
    const char* table;  // nullptr: not taken apart
    const char* rest;
  };
  const Case cases[] = {
      {"DELETE FROM t_NavUserSubFunc WHERE FUserID = ?", "t_NavUserSubFunc", " WHERE FUserID = ?"},
      {"  delete  from t_x;", "t_x", ""},
      {"DELETE FROM t_NavFuncGroupItem WHERE NOT EXISTS (SELECT 1 FROM d WHERE d.x = t_NavFuncGroupItem.x)",
       "t_NavFuncGroupItem", " WHERE NOT EXISTS (SELECT 1 FROM d WHERE d.x = t_NavFuncGroupItem.x)"},
      {"DELETE FROM t WHERE name = 'using returning'", "t", " WHERE name = 'using returning'"},
      {"DELETE FROM t USING u WHERE t.a = u.a", nullptr, nullptr},
      {"DELETE FROM t WHERE a = 1 RETURNING a", nullptr, nullptr},
      {"DELETE FROM \"t\" WHERE a = 1", nullptr, nullptr},
      {"DELETE FROM s.t WHERE a = 1", nullptr, nullptr},
      {"DELETEFROM t", nullptr, nullptr},
      {"SELECT 1 FROM t", nullptr, nullptr},
      {"UPDATE t SET a = 1", nullptr, nullptr},
  };
  for (const auto& c : cases) {
    const auto d = storage::parseDelete(c.sql);
    ASSERT_EQ(d.has_value(), c.table != nullptr) << c.sql;
    if (!d) continue;
    EXPECT_EQ(d->table, c.table) << c.sql;
    EXPECT_EQ(d->rest, c.rest) << c.sql;
  }
  EXPECT_EQ(storage::deleteThroughServer({"t_x", " WHERE a = ?"}),
            "SELECT wayfind_delete_rows('t_x', ARRAY(SELECT ctid FROM t_x WHERE a = ? FOR UPDATE))");
}

// Rows written many to a statement come back exactly: texts with the
// characters that quote or separate (in the server's arrays too), empty texts,
// NULLs, true as -1, and counts on either side of a statement's batch.
TEST(StorageBulkInsert, RowsComeBackExactlyAcrossBatches) {
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  conn.exec("CREATE TABLE t_Bulk(FNo INTEGER NOT NULL, FNumber INTEGER, FText TEXT)");
  const std::vector<std::string> texts{"", "a,b", "{x}", "\"q\"", "back\\slash", "NULL", "凭证 录入", "x y"};
  const int rows = 2 * 5000 + 7;
  {
    storage::BulkInsert ins(conn, "t_Bulk", {"FNo", "FNumber", "FText"});
    for (int i = 0; i < rows; ++i)
      ins.add({platform::Variant(i), i % 5 == 0 ? platform::Variant::null() : (i % 7 == 0 ? platform::Variant(true) : platform::Variant(i * 3)),
               i % 11 == 0 ? platform::Variant::null() : platform::Variant(texts[static_cast<size_t>(i) % texts.size()])});
    ins.finish();
  }
  auto st = conn.prepare("SELECT FNo, FNumber, FText FROM t_Bulk ORDER BY FNo");
  int seen = 0;
  while (st.step()) {
    const int i = seen++;
    ASSERT_EQ(st.int32(0), i);
    if (i % 5 == 0) EXPECT_TRUE(st.isNull(1)) << i;
    else EXPECT_EQ(st.int64(1), i % 7 == 0 ? -1 : i * 3) << i;
    if (i % 11 == 0) EXPECT_TRUE(st.isNull(2)) << i;
    else EXPECT_EQ(st.text(2), texts[static_cast<size_t>(i) % texts.size()]) << i;
  }
  EXPECT_EQ(seen, rows);
}

// A window's process has the desktop's locale; numbers still reach the database,
// and come back, with a full stop.
TEST(StorageStatement, RealNumbersGoAndComeBackExactlyWhateverTheLocale) {
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  wayfind::testing::CommaLocale comma;
  if (!comma.active()) GTEST_SKIP() << "localedef could not make a locale with a decimal comma";
  conn.exec("CREATE TABLE t_Real(FNo INTEGER NOT NULL, FValue DOUBLE PRECISION)");
  const std::vector<double> values{2.5, -0.75, 1e20, 1.25e-7, 0.1, 1e300};
  {
    storage::BulkInsert ins(conn, "t_Real", {"FNo", "FValue"});
    for (size_t i = 0; i < values.size(); ++i) ins.add({platform::Variant(int32_t(i)), platform::Variant(values[i])});
    ins.finish();
  }
  for (size_t i = 0; i < values.size(); ++i)
    conn.prepare("INSERT INTO t_Real(FNo, FValue) VALUES (?, ?)").bindAll(int32_t(100 + i), values[i]).run();
  auto st = conn.prepare("SELECT FNo, FValue FROM t_Real ORDER BY FNo");
  size_t seen = 0;
  while (st.step()) {
    const double expected = values[static_cast<size_t>(st.int32(0)) % 100];
    EXPECT_EQ(st.real(1), expected) << st.int32(0);
    EXPECT_EQ(st.int64(1), expected >= 9.3e18 ? INT64_MAX : static_cast<int64_t>(expected)) << st.int32(0);
    ++seen;
  }
  EXPECT_EQ(seen, 2 * values.size());
}

// A session that is asked many texts once each (a search's pages, a host's own
// queries) keeps nothing of them on the server.
TEST(StorageServer, TextsAskedOnceLeaveNoPreparedStatementsBehind) {
  if (!erp::testing::onServer()) GTEST_SKIP() << "server sessions";
  TempDatabase db(storage::Seed::None);
  auto& conn = db.conn();
  auto prepared = [&] {
    auto st = conn.prepare("SELECT count(*) FROM pg_prepared_statements");
    return st.step() ? st.int64(0) : -1;
  };
  const int64_t before = prepared();
  for (int i = 0; i < 200; ++i) {
    storage::Transaction reads(conn, storage::WriteLock::Shared);  // as the data access reads
    auto st = conn.prepare("SELECT " + std::to_string(i) + " AS n, 'x' AS t");
    auto rs = storage::recordsetTypedFromResult(st);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(platform::CLng(rs->value(0)), i);
  }
  EXPECT_LE(prepared(), before + 1);
}

TEST(StorageLocation, ServerUrisAreToldApartAndShownWithoutPasswords) {
  EXPECT_TRUE(storage::isServerLocation("postgresql://u@host/db"));
  EXPECT_TRUE(storage::isServerLocation("postgres:///db?host=/tmp"));
  EXPECT_FALSE(storage::isServerLocation("/home/u/postgresql://x.db"));
  EXPECT_FALSE(storage::isServerLocation("wayfind.db"));
  EXPECT_EQ(storage::locationForDisplay("postgresql://u:secret@host:5432/db"), "postgresql://u@host:5432/db");
  EXPECT_EQ(storage::locationForDisplay("postgresql:///db?user=u&password=secret&host=/tmp"),
            "postgresql:///db?user=u&password=...&host=/tmp");
  EXPECT_EQ(storage::locationForDisplay("/tmp/a:b@c.db"), "/tmp/a:b@c.db");
  EXPECT_EQ(storage::locationForDisplay("postgresql://u:se/c@ret@host/db"), "postgresql://u@host/db");
  EXPECT_EQ(storage::locationForDisplay("postgresql://u:se?cret@host:1/db"), "postgresql://u@host:1/db");
  EXPECT_EQ(storage::locationForDisplay("postgresql://h:1/db?user=u&password=Tr0ub@dor3"),
            "postgresql://h:1/db?user=u&password=...");
  // A server's address written otherwise is no file name: refused, nothing made.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("wf_loc_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const auto was = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  for (const char* location : {"PostgreSQL://u:secret@host/db", " postgresql://u@host/db", "postgres+x://h/db",
                               "host=db dbname=erp password=secret", "dbname = erp", "postgresql:/u:secret@h/db",
                               "Postgres:h/db"}) {
    try {
      storage::Connection::open(location);
      ADD_FAILURE() << "opened " << location;
    } catch (const platform::AutomationError& e) {
      EXPECT_EQ(e.description().find("secret"), std::string::npos) << e.description();
    }
  }
  EXPECT_TRUE(std::filesystem::is_empty(folder));
  storage::Connection::open("a=b.db");  // a file name with "=" is one still
  std::filesystem::current_path(was);
  std::filesystem::remove_all(folder);
}
