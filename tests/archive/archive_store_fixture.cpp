#include "archive/archive_store_fixture.hpp"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "velko/frame/numeric.hpp"
#include "velko/host/documents/test_record.hpp"

namespace velko::test {
namespace {

std::atomic<int> schemaCount{0};

// The URI split at its query: "postgresql://u:p@h:1/db" and "a=b&c=d".
std::pair<String, String> SplitQuery(const String& uri) {
  const std::size_t q = uri.find('?');
  if (q == String::npos) return {uri, ""};
  return {uri.substr(0, q), uri.substr(q + 1)};
}

}  // namespace

String PostgresUri() {
  const char* uri = std::getenv("VELKO_TEST_POSTGRESQL");
  return uri ? uri : "";
}

String PostgresUriWith(const String& key, const String& value) {
  // The base URI is postgresql://user:password@host:port/database; key/value pairs in the query
  // override its parts (libpq reads them so).
  auto [base, query] = SplitQuery(PostgresUri());
  return base + "?" + (query.empty() ? "" : query + "&") + key + "=" + value;
}

void PostgresExecute(const String& uri, const String& statement) {
  PGconn* conn = PQconnectdb(uri.c_str());
  ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
  PGresult* result = PQexec(conn, statement.c_str());
  const ExecStatusType status = PQresultStatus(result);
  EXPECT_TRUE(status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK)
      << statement << ": " << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(conn);
}

void SqliteExecute(const String& path, const String& statements) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &error), SQLITE_OK)
      << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

void ArchiveStoreTest::SetUp() {
  if (GetParam() == Store::kSqlite) {
    location_ = dir / "archive.sqlite";
    return;
  }
  if (PostgresUri().empty()) GTEST_SKIP() << "no PostgreSQL server (run archive/postgresql)";
  const String schema = fmt::format("t{}_{}", ::getpid(), ++schemaCount);
  PostgresExecute(PostgresUri(), "CREATE SCHEMA " + schema);
  location_ = PostgresUriWith("options", "-csearch_path%3D" + schema);
}

std::unique_ptr<host::Archive> ArchiveStoreTest::Open(const host::ArchiveOptions& options) const {
  return host::OpenArchive(location_, options);
}

host::ArchiveEntry SampleEntry(const String& serial, int seed, int measurements) {
  host::ArchiveEntry entry;
  host::RecordSummary& s = entry.summary;
  s.recordId = host::NewRecordId();
  s.device = {serial, "A-" + serial, "Norvale Medical", "InfuSafe 300", {{"SerialNumber", serial}}};
  s.sequenceName = "Recurrent test";
  s.sequenceHash = String(64, 'a');
  s.standards = {"IEC 62353:2014 Class I", "In-house limits"};
  s.tester = "tester";
  s.station = "station";
  s.started = fmt::format("2024-06-{:02} 10:00:00", 1 + seed % 28);
  s.finished = s.started;
  s.verdict = 1;
  entry.document = fmt::format("<TestRecord ID=\"{}\" seed=\"{}\"/>", s.recordId, seed);
  entry.report = fmt::format("<html>report {} of {}</html>", seed, serial);
  for (int i = 0; i < measurements; ++i) {
    const double value = 0.1 + 0.01 * seed + i;
    entry.measurements.push_back(
        {10 + i,
         fmt::format("Step {}", i),
         fmt::format("KEY_{}", i),
         value,
         FormatNumber(value),
         "Ω",
         1,
         {{"IEC 62353:2014 Class I", std::nullopt, 0.3 + i}, {"In-house limits", 0.01, 0.2 + i}}});
  }
  return entry;
}

String StoreName(const ::testing::TestParamInfo<Store>& info) {
  return info.param == Store::kSqlite ? "Sqlite" : "Postgres";
}

}  // namespace velko::test
