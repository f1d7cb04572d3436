// A write connection of a container's own, apart from any data control: it runs SQL
// text on a database file (created when missing), as the scripted tests change the
// data a bound control follows. Extension loading stays off.
#pragma once

#include <string>

// Runs every statement of sql on the database at path in one connection. False with
// SQLite's message in error when the database cannot be opened or a statement fails
// (the statements before it stay run).
bool ExecSqlite(const std::string& path, const std::string& sql, std::string& error);
