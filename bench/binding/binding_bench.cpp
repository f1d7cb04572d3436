// Binding a million rows: the data control's query and the fetch through the cursor
// into the user data table (and then binning and shading them), against the floor of
// any reader, a plain sqlite3_step loop that reads the same two columns as text.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>

#include "platform/dbcursor/sqlite/sqlite_data_control.h"
#include "thematic/cursor_fetch.h"
#include "thematic/thematic_state.h"

namespace {

constexpr int kRows = 1000000;
constexpr const char* kQuery = "SELECT name, pop FROM counties";

void Check(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw std::runtime_error(sqlite3_errmsg(db));
}

// counties (name TEXT, pop INTEGER): "County 0123456" names in random order and values
// over a wide range, written once per run into the temporary directory.
const std::string& Database()
{
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("tintara_binding_bench_" + std::to_string(::getpid()) + ".sqlite"))
                                  .string();
        std::filesystem::remove(p);
        sqlite3* db = nullptr;
        Check(sqlite3_open(p.c_str(), &db), db);
        Check(sqlite3_exec(db, "CREATE TABLE counties (name TEXT, pop INTEGER); BEGIN;", nullptr, nullptr, nullptr),
              db);
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db, "INSERT INTO counties VALUES (?, ?)", -1, &insert, nullptr), db);
        std::mt19937 random(42);
        char name[32];
        for (int i = 0; i < kRows; ++i) {
            std::snprintf(name, sizeof name, "County %07u", static_cast<unsigned>(random() % 10000000u));
            sqlite3_bind_text(insert, 1, name, -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 2, static_cast<sqlite3_int64>(random() % 50000000u));
            Check(sqlite3_step(insert), db);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr), db);
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove(Database()); });
        return p;
    }();
    return path;
}

// The floor: open, prepare, step through every row reading both columns as text.
void BM_PlainStepLoop(benchmark::State& state)
{
    const std::string& path = Database();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, kQuery, -1, &stmt, nullptr);
        std::size_t bytes = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const unsigned char* name = sqlite3_column_text(stmt, 0);
            const unsigned char* value = sqlite3_column_text(stmt, 1);
            bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0) + sqlite3_column_bytes(stmt, 1));
            benchmark::DoNotOptimize(name);
            benchmark::DoNotOptimize(value);
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_PlainStepLoop)->Unit(benchmark::kMillisecond);

// Open the data control (which runs the query) and fetch every row through the cursor
// in batches of 100 into a user data table, as the control's FetchUserData does.
CUserDataTable FetchThroughCursor()
{
    CSqliteDataControl data;
    std::string error;
    if (!data.Open(Database(), kQuery, error))
        throw std::runtime_error(error);
    CBoundColumnList columns;
    LoadColumnList(data.Cursor().Get(), columns);
    const CBoundColumn* name = FindBoundColumn(columns, "name");
    const CBoundColumn* pop = FindBoundColumn(columns, "pop");
    CUserDataTable table;
    if (name == nullptr || pop == nullptr || !FetchCursorRows(data.Cursor().Get(), name->id, pop->id, table))
        throw std::runtime_error("fetch failed");
    return table;
}

void BM_CursorFetch(benchmark::State& state)
{
    for (auto _ : state) {
        CUserDataTable table = FetchThroughCursor();
        if (table.RowCount() != static_cast<std::size_t>(kRows))
            state.SkipWithError("rows missing");
        benchmark::DoNotOptimize(table);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorFetch)->Unit(benchmark::kMillisecond);

// The fetch, then five equal-count bins and the style map the drawing uses.
void BM_CursorFetchAndShade(benchmark::State& state)
{
    for (auto _ : state) {
        CThematicState thematic;
        thematic.binAlgorithm = baEqualCount;
        thematic.SetUserData(FetchThroughCursor());
        thematic.RecomputeBins();
        thematic.ApplyShading();
        benchmark::DoNotOptimize(thematic.StyleMap());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CursorFetchAndShade)->Unit(benchmark::kMillisecond);

}  // namespace
