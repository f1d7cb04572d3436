// The committed fixture file sets of tests/fixtures/atlasgis, described for the
// test-only writer. atlas_fixtures_test.cpp checks that the files on disk are what
// these descriptions write (run it with TINTARA_REGENERATE_FIXTURES=1 to rewrite them).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/readers/atlasgis/atlas_writer.h"

namespace atlas_test {

struct Fixture {
    std::string base;  // file names: base + ".agf", ".aif", ".lay"
    FileSetPlan plan;
    std::optional<std::string> settings;
};

// "states": regions (one-part and two-part), lines (a two-part line and two-point
// lines with their direction flags), points, deleted records, a fully deleted layer
// entry, names with and without the 0x04 code prefix, the kind-digit fix-up, a "TM"
// coordinate system with parameters and a settings file with nested blocks to skip,
// RGB tokens and palette indices.
// "counties": one region layer in the same coordinate system, with a version 3
// settings file (which changes nothing).
// "world": one point layer whose coordinate system names "tm" (matching nothing).
// "unknown_kind": a region layer and a layer entry of kind 7 that a record names.
std::vector<Fixture> AllFixtures();
Fixture FixtureNamed(const std::string& base);

std::filesystem::path FixtureDir();
std::filesystem::path FixturePath(const std::string& base, const std::string& extension = ".agf");

}  // namespace atlas_test
