// A pan on the world sample as a user makes it: Ctrl+drag moves the cached picture with
// the mouse while the button is down, and the release recentres the view so that France
// lies where the drag put it. Escape during a drag puts the picture back.
const green = 0x00FF00;  // France's bin colour (OLE_COLOR 0x00FF00 is pure green)

// The population data in five equal-count bins, France's bin in a colour of its own, at
// the centre of the picture at eight times the whole extent (2.5 E, 46.5 N; data units
// are millionths of a degree).
map.SpatialDataName = '"samples/world.tab"';
map.BackColor = 0x336699;  // OLE_COLOR 0x00BBGGRR: shows as 0x996633
host.loadData("samples/world-pop.tsv");
map.BinCount = 5;
map.BinAlgorithm = baEqualCount;
const francePopulation = 67059887;  // samples/world-pop.tsv
let franceBin = 0;
for (let i = 1; i <= map.Bins.Count && franceBin === 0; ++i)
    if (typeof map.Bins(i).Value === "number" && francePopulation < map.Bins(i).Value) franceBin = i;
map.ColorAlgorithm = caManual;
map.Bins(franceBin).Color = green;
host.paint();
map.ScaleFactor = 8;
map.Center = {X: 2500000, Y: 46500000};
host.paint();

// Points of France around the centre, and what lies where the drag will take them.
const drag = {dx: 150, dy: 90};
const probes = [];
for (let y = 225; y <= 255; y += 5)
    for (let x = 305; x <= 335; x += 5) probes.push({x: x, y: y});
for (const p of probes) expect(host.pixel(p.x, p.y), green, "France at " + p.x + "," + p.y + " before the pan");
const before = probes.map(p => host.pixel(p.x + drag.dx, p.y + drag.dy));
expect(before.some(c => c !== green), true, "the drag's target is not all France before the pan");

// While the button is down the picture follows the mouse; nothing is redrawn.
host.clearEvents();
host.mouse("down", 320, 240, "left+ctrl");
expect(host.cursor, "IDC_SIZEALL", "the pan cursor");
expect(host.captured, true, "the mouse is captured during the drag");
host.mouse("move", 320 + drag.dx, 240 + drag.dy, "left+ctrl");
for (const p of probes)
    expect(host.pixel(p.x + drag.dx, p.y + drag.dy), green, "France moved with the mouse to " +
           (p.x + drag.dx) + "," + (p.y + drag.dy));
// The strips the picture left are the background colour.
expect(host.pixel(drag.dx - 1, 10), 0x996633, "the uncovered strip on the left");
expect(host.pixel(600, drag.dy - 1), 0x996633, "the uncovered strip at the top");

host.mouse("up", 320 + drag.dx, 240 + drag.dy, "ctrl");
expect(host.cursor, "IDC_ARROW", "the cursor after the pan");
expect(host.captured, false, "the capture ends with the button");
host.paint();
const changes = host.events.filter(e => e.name === "Change").map(e => e.args[0]);
expect(changes, [ceCenter], "a pan ends with Change 1");
for (const p of probes)
    expect(host.pixel(p.x + drag.dx, p.y + drag.dy), green, "France redrawn at " +
           (p.x + drag.dx) + "," + (p.y + drag.dy));
// The view centre moved against the drag: 150 pixels at 8 x 640 / 360 degrees.
const degreesPerPixel = 360 / (640 * 8);
expect(Math.abs(map.Center.X - (2500000 - drag.dx * degreesPerPixel * 1e6)) < 1e6 * degreesPerPixel, true,
       "the centre's x after the pan: " + map.Center.X);

// Escape during a second drag restores the picture and keeps the view.
const centre = [map.Center.X, map.Center.Y];
const spot = host.pixel(320 + drag.dx, 240 + drag.dy);
host.mouse("down", 300, 300, "left+ctrl");
host.mouse("move", 100, 100, "left+ctrl");
expect(host.pixel(320 + drag.dx, 240 + drag.dy) === spot && host.pixel(120, 40) === green, false,
       "the picture moved during the second drag");
host.key("Escape");
host.paint();
expect(host.pixel(320 + drag.dx, 240 + drag.dy), spot, "Escape puts the picture back");
host.mouse("up", 100, 100, "ctrl");
expect([map.Center.X, map.Center.Y], centre, "Escape keeps the view");
