// The host object and the control's events as a script sees them: handlers run inside
// the call that fired, Change reports the last reason before a paint, host.events keeps
// every event, the ambient user mode, the modified flag, saved properties, the size.
const scratch = args[0];

// --- events --------------------------------------------------------------------------------
const seen = [];
map.onchange = function (what) { seen.push("change " + what + " at scale " + map.ScaleFactor); };
expect(typeof map.onChange, "function", "the handler reads back in any case");

map.SpatialDataName = '"samples/world.tab"';
expect(seen.length, 0, "nothing fires before a paint");
host.paint();
expect(seen, ["change 3 at scale 1"], "opening data: centre and scale");
host.paint();
expect(seen.length, 1, "a paint without a change fires nothing");

// Two changes before one paint: only the last reason.
map.ScaleFactor = 2;
map.Center = {X: 0, Y: 0};
host.paint();
expect(seen[1], "change 1 at scale 2", "ScaleFactor then Center report the centre");
map.ScaleFactor = 2;
host.paint();
expect(seen.length, 2, "a put of the current scale sets no reason");

// Refresh paints at once, through the container.
map.ZoomAmount = 3;
map.ScaleFactor = 4;
map.Refresh();
expect(seen[2], "change 2 at scale 4", "Refresh painted");

// host.events: every event with its arguments; clearEvents forgets them.
expect(host.events.map(e => e.name + ":" + e.args.join(",")), ["Change:3", "Change:1", "Change:2"]);
host.clearEvents();
expect(host.events.length, 0);

// A handler's exception comes out of the call that fired the event.
map.onChange = function () { throw new Error("handler failed"); };
map.ScaleFactor = 5;
let caught = "";
try { host.paint(); } catch (e) { caught = e.message; }
expect(caught, "handler failed");
expect(host.events.length, 1, "the event was still recorded");
map.onChange = null;
map.ScaleFactor = 6;
host.paint();

// --- the host ------------------------------------------------------------------------------
expect(host.userMode, true, "a script runs the control in user mode");
host.userMode = false;
expect(host.userMode, false);
expect(map.ReloadUserData(), false, "ReloadUserData in design mode");
host.userMode = true;

host.modified = false;
map.EnableContextMenu = true;
expect(host.modified, true, "EnableContextMenu marks the control modified");

// Saved properties come back into a control changed since.
host.loadData("samples/world-pop.tsv");
map.BinCount = 4;
map.BinAlgorithm = baEqualInterval;
host.saveProperties(scratch + "/saved.txt");
expect(host.modified, false, "saving clears the modified flag");
map.BinCount = 9;
map.FlushUserData();
host.loadProperties(scratch + "/saved.txt");
expect([map.BinCount, map.BinAlgorithm, map.DataFieldType], [4, baEqualInterval, dtNumeric]);
expect(map.SpatialDataName, '"samples/world.tab"');

// Size, pictures and pixels.
host.resize(200, 100);
host.paint();
expect(typeof host.pixel(199, 99), "number");
expectError(() => host.pixel(200, 0), 0x80004005, "host.pixel: (200, 0) lies outside the 200 x 100 picture");
expectError(() => host.resize(0, 10), 0x80004005);
host.save(scratch + "/m.svg");
host.save(scratch + "/m.pdf");
expectError(() => host.save(scratch + "/m.gif"), 0x80004005, undefined, "an unknown extension");
expectError(() => host.loadData(scratch + "/none.tsv"), 0x80004005, undefined, "a missing data file");
expect(host.loadData("samples/world.tab"), false, "a file without rows of names and values");
