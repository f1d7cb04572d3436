// A whole run as a host makes it: open the world sample, set the data from its
// population table, five equal-count bins, give France's bin a colour of our own under
// the manual colour algorithm, save a PNG and probe a pixel of France.
const scratch = args[0];
const francePopulation = 67059887;  // samples/world-pop.tsv

map.SpatialDataName = '"samples/world.tab"';
expect(map.Layers.Count, 1, "layers of the world sample");
expect(map.Layers(1).Features("France").Name, "France");

host.loadData("samples/world-pop.tsv");
expect(map.DataFieldType, dtNumeric, "DataFieldType after the data");
map.BinCount = 5;
map.BinAlgorithm = baEqualCount;
expect(map.Bins.Count, 5);

// The range bins hold exclusive upper bounds, in ascending order: France lies in the
// first bin whose bound exceeds its value.
let franceBin = 0;
for (let i = 1; i <= map.Bins.Count && franceBin === 0; ++i) {
    const bound = map.Bins(i).Value;
    if (typeof bound === "number" && francePopulation < bound) franceBin = i;
}
expect(franceBin > 0, true, "a bin takes France's value");

// A colour the ramps never give: pure green (OLE_COLOR 0x00BBGGRR).
map.ColorAlgorithm = caManual;
map.Bins(franceBin).Color = 0x00FF00;
expect(map.Bins(franceBin).Color, 0x00FF00, "the bin's colour reads back");

// Centre the view on France (2.5 E, 46.5 N; data units are millionths of a degree)
// at eight times the whole extent. Center maps through the view last painted.
host.paint();
map.ScaleFactor = 8;
map.Center = {X: 2500000, Y: 46500000};
const centre = map.Center;
expect([centre.X, centre.Y], [2500000, 46500000], "the centre reads back");

host.save(scratch + "/world.png");
expect(host.pixel(320, 240), 0x00FF00, "France at the centre of the picture, in its bin's colour");

// Another colour shows at the next paint.
map.Bins(franceBin).Color = 0x0000FF;
host.paint();
expect(host.pixel(320, 240), 0xFF0000, "France in red (OLE_COLOR 0x0000FF)");
