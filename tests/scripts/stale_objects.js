// Objects whose records are gone answer "Object required" (0x800A01A8) on every call and
// never reach released data (this test also runs under the sanitizers).
const STALE = 0x800A01A8;
const polygons = '"tests/fixtures/mapinfo/gdal/polygons.tab"';
const lines = '"tests/fixtures/mapinfo/gdal/lines.tab"';

// A Bin after BinCount shrank below its index, also once the count grew back.
map.BinCount = 5;
const fifth = map.Bins(5);
const first = map.Bins(1);
map.BinCount = 4;
expectError(() => fifth.Value, STALE, "Object required", "the fifth bin of four");
expectError(() => { fifth.Color = 1; }, STALE, "Object required");
map.BinCount = 5;
expectError(() => fifth.Color, STALE, "Object required", "a new fifth bin is another record");
expect(first.Value, "{Empty}", "a bin below the new count stays valid");
expect(map.Bins(5).Value, "{Empty}", "a new object for the new bin");

// Layers, Features and Feature after the data were opened again.
map.SpatialDataName = polygons;
const layer = map.Layers(1);
const features = layer.Features;
const feature = features("Islands");
const picked = map.PickedFeatures;
const layers = map.Layers;
map.SpatialDataName = lines;
expectError(() => layer.Name, STALE, "Object required", "a layer of data opened again");
expectError(() => { layer.Visible = false; }, STALE);
expectError(() => features.Count, STALE, "Object required", "its features");
expectError(() => features(1), STALE);
expectError(() => feature.Name, STALE, "Object required", "a feature of data opened again");
expectError(() => feature.LayerName, STALE, "Object required", "even its copied layer name");
expectError(() => { feature.Alias = "x"; }, STALE);
expectError(() => feature(), STALE, "Object required", "its default member");
expect(layers.Count, 1, "the collection follows the control");
expect(layers(1).Features(1).Name, "Two points");
expect(picked.Count, 0);

// ... and after they were closed.
const lineLayer = map.Layers(1);
const road = lineLayer.Features("Long road");
const e = lineLayer.Features._NewEnum;
map.SpatialDataName = "";
expect(map.Layers.Count, 0, "no layers once closed");
expectError(() => lineLayer.Pickable, STALE, "Object required", "a layer of closed data");
expectError(() => road.Alias, STALE, "Object required", "a feature of closed data");
// The enumerator's snapshot holds its objects, which answer the same error.
const items = e.Next(10);
expect(items.length, 5, "the snapshot still holds five features");
for (const f of items) expectError(() => f.Name, STALE, "Object required", "an enumerated feature of closed data");

// Reopening the same data does not revive old objects.
map.SpatialDataName = polygons;
const again = map.Layers(1).Features(1);
map.SpatialDataName = lines;
map.SpatialDataName = polygons;
expectError(() => again.Name, STALE, "Object required", "a feature of an earlier opening of the same table");
