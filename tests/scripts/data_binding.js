// A map bound to an SQLite table, as a host binds it: the control follows the table
// through the data control's poll after the script changes it through a connection of
// its own, and shows the change in the picture.
const scratch = args[0];
const db = scratch + "/figures.sqlite";
const E_FAIL = 0x80004005;

host.exec(db, "CREATE TABLE countries (name TEXT, pop INTEGER, flag BLOB);" +
              "INSERT INTO countries VALUES ('France', 10, x'00'), ('Germany', 20, NULL), ('Nowhere', 15, NULL);");

map.SpatialDataName = '"samples/world.tab"';
map.BinCount = 2;
map.BinAlgorithm = baEqualInterval;
map.ColorAlgorithm = caReds;
map.NameField = "NAME";  // the column is found in any case
map.DataField = "pop";
// Paints poll at most once an hour: only host.pollData polls in this part.
host.bind(db, "SELECT name, pop, flag FROM countries ORDER BY name", {pollMs: 3600000});
expect(host.columns(), ["name", "pop"], "the bindable columns, the BLOB left out");
expect(map.DataSource, null, "DataSource reads back null while bound");
expect(map.DataFieldType, dtNumeric, "the bound values are numbers");

// The colour of a place: centre the view on it at eight times the extent and paint.
function colourAt(lon, lat) {
    host.paint();
    map.ScaleFactor = 8;
    map.Center = {X: lon * 1000000, Y: lat * 1000000};
    host.paint();
    return host.pixel(320, 240);
}
const franceBefore = colourAt(2.5, 46.5);
const germanyBefore = colourAt(10.4, 51.1);
expect(franceBefore !== germanyBefore, true, "France and Germany lie in different bins");

// No change, no news.
expect(host.pollData(), false, "a poll without a change");

// France gets the highest value: it takes the colour Germany had, after the poll.
host.exec(db, "UPDATE countries SET pop = 30 WHERE name = 'France';");
expect(colourAt(2.5, 46.5), franceBefore, "nothing changes before the poll");
expect(host.pollData(), true, "the poll sees the committed change");
expect(colourAt(2.5, 46.5), germanyBefore, "France re-shaded");
expect(colourAt(10.4, 51.1), franceBefore, "Germany re-shaded");

// Bound again with pollMs 0: every paint polls.
host.bind(db, "SELECT name, pop FROM countries", {pollMs: 0});
host.exec(db, "UPDATE countries SET pop = 1 WHERE name = 'France';");
expect(colourAt(2.5, 46.5), franceBefore, "a paint polled and re-shaded");

expect(map.ReloadUserData(), true, "ReloadUserData in user mode");
host.userMode = false;
expect(map.ReloadUserData(), false, "ReloadUserData in design mode");
host.userMode = true;

// Bad bindings are script errors with the data control's message.
expectError(() => host.bind(scratch + "/missing.sqlite", "SELECT 1"), E_FAIL,
            "host.bind: cannot open database '" + scratch + "/missing.sqlite': no such file");
expectError(() => host.bind(db, "DELETE FROM countries"), E_FAIL,
            "host.bind: the statement would change the database; give a query that only reads");
expectError(() => host.bind(db, "SELECT name, pop FROM countries", {pollMs: -1}), E_FAIL);

host.unbind();
// (void: the script's last value must not be the Error that expectError returns.)
void expectError(() => host.pollData(), E_FAIL, "host.pollData: nothing is bound (call host.bind first)");
