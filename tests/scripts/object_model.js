// The collections and item objects: counts, lookups by number and by name with their
// errors, default members, Parent, Bin values and colours under the manual rules,
// layer flags with their redraw and modified rules, aliases, enumerators.
const BAD_INDEX = 0x8002000B;      // DISP_E_BADINDEX
const INVALID_ARG = 0x80070057;    // E_INVALIDARG
const NOT_A_MEMBER = 0x80020003;   // DISP_E_MEMBERNOTFOUND
const BAD_PARAM_COUNT = 0x8002000E;
const READ_ONLY = 0x800A017F;

// --- no data open ----------------------------------------------------------------------
expect(map.Layers.Count, 0, "Layers.Count with no data");
expectError(() => map.Layers(1), BAD_INDEX, "Invalid index", "Layers(1) with no data");
expectError(() => map.Layers.Item("name"), BAD_INDEX, undefined, "a name with no data");
expect(map.PickedFeatures.Count, 0, "nothing picked");
expectError(() => map.PickedFeatures(1), BAD_INDEX);

// --- Bins --------------------------------------------------------------------------------
expect(map.Bins.Count, 5, "a new control's bins");
expectError(() => map.Bins(0), BAD_INDEX, "Invalid index", "Bins(0)");
expectError(() => map.Bins.Item(6), BAD_INDEX, undefined, "Bins(Count + 1)");
expectError(() => map.Bins.Item(), BAD_PARAM_COUNT, undefined, "Item without an index");
expectError(() => map.Bins.Item(1, 2), BAD_PARAM_COUNT, undefined, "Item with two indices");
expect(map.Bins(1).Value, "{Empty}", "Bins(1) is the first bin, still empty");
expect(map.Bins("2").Color, map.Bins(2).Color, "a long index given as text");
expect(map.Bins.Parent.BinCount, 5, "Parent is the control");
expectError(() => { map.Bins.Count = 3; }, READ_ONLY);

// Bin.Value only under the manual bin algorithms, Bin.Color only under caManual.
expectError(() => { map.Bins(1).Value = 10; }, 0x800A007C, "Can only set value when BinAlgorithm is baManual");
expectError(() => { map.Bins(1).Color = 255; }, 0x800A007D, "Can only set color when ColorAlgorithm is caManual");
map.BinAlgorithm = baManualRange;
map.Bins(1).Value = 10;
map.Bins(2).Value = "20";
expect(map.Bins(1).Value, 10, "a manual value keeps its number");
expect(map.Bins(2).Value, "20", "and its text");
map.BinAlgorithm = baManualExactMatch;
map.Bins(3).Value = "Asia";
expect(map.Bins(3).Value, "Asia");
map.ColorAlgorithm = caManual;
map.Bins(1).Color = 0x123456;
expect(map.Bins(1).Color, 0x123456, "a manual colour");
map.Bins(2).Color = -2147483643;  // the window colour as a signed number
expect(map.Bins(2).Color, 0x80000005, "colours read as unsigned OLE_COLOR values");
map.Bins(2).Color = "#00FF00";
expect(map.Bins(2).Color, 0x00FF00, "colour text");

// Growing keeps the first bins.
map.BinCount = 7;
expect(map.Bins.Count, 7);
expect(map.Bins(1).Color, 0x123456, "the first bin after growing from 5 to 7");

// --- Layers and Layer ---------------------------------------------------------------------
map.SpatialDataName = '"tests/fixtures/mapinfo/gdal/polygons.tab" "tests/fixtures/mapinfo/gdal/lines.tab"';
expect(map.Layers.Count, 2, "two tables, two layers");
expect(map.Layers(2.0).Features(1).Name, "Two points", "a double index gives the second layer");
expect(map.Layers.Item(1).Features.Item(1).Name, "Square");
const layerName = map.Layers(1).Name;
expect(map.Layers(layerName).Features(1).Name, "Square", "a layer by its name: the first match");
expectError(() => map.Layers(layerName.toUpperCase()), BAD_INDEX, undefined, "names compare with case");
expectError(() => map.Layers(true), INVALID_ARG, "Invalid argument", "a boolean index");
expectError(() => map.Layers(null), INVALID_ARG, undefined, "a null index");
expectError(() => map.Layers(3), BAD_INDEX);
expectError(() => map.Layers(0.4), BAD_INDEX, undefined, "0.4 rounds to 0");
expect(map.Layers.Parent.Layers.Count, 2, "Parent of Layers");
expectError(() => { map.Layers(1).Name = "x"; }, READ_ONLY);

// Flags: a put of the current value marks nothing; another value marks the control
// modified and, for Visible and Shadable, shows at the next paint.
host.paint();
host.modified = false;
const layer = map.Layers(1);
expect([layer.Visible, layer.Shadable, layer.Pickable], [true, true, true], "flags of a new layer");
layer.Visible = true;
expect(host.modified, false, "Visible put to its current value");
layer.Pickable = false;
expect(host.modified, true, "Pickable put to another value");
expect(map.Layers(1).Pickable, false, "the flag is the layer's, seen by a new object");
host.modified = false;
const before = host.pixel(320, 240);
layer.Visible = false;
expect(host.modified, true);
expect(host.pixel(320, 240), before, "nothing is redrawn before the next paint");
layer.Visible = "True";
layer.Visible = 0;
expect(layer.Visible, false);

// --- Features and Feature ------------------------------------------------------------------
const features = map.Layers(1).Features;
expect(features.Count, 5);
expectError(() => features.Parent, NOT_A_MEMBER, undefined, "Features has no Parent");
expect(features("Islands").Name, "Islands");
expect(features(3).Name, "Islands", "by number");
expectError(() => features("islands"), BAD_INDEX, undefined, "feature names compare with case");
expectError(() => features(6), BAD_INDEX);
expectError(() => features(map.Layers(1)), INVALID_ARG, undefined, "an object as the index");
const square = features(1);
expect(square.LayerName, layerName, "LayerName");
expect(square(), "Square", "Name is the default member");
expectError(() => { square.Name = "x"; }, READ_ONLY);

// Aliases: without one, Alias is the Name; "" removes one; null is refused.
expect(square.Alias, "Square", "a feature without alias");
square.Alias = "";
expect(square.Alias, "Square", "putting \"\" leaves it so");
square.Alias = "SQ";
expect(features("Square").Alias, "SQ", "the alias, seen by a new object");
square.Alias = "Box";
expect(square.Alias, "Box", "a second alias replaces the first");
expectError(() => { square.Alias = null; }, INVALID_ARG, undefined, "a null alias");
expect(square.Alias, "Box", "after the refused put");
square.Alias = "";
expect(square.Alias, "Square", "the alias removed");

// --- enumerators ----------------------------------------------------------------------------
const names = [];
for (const f of features) names.push(f.Name);
expect(names, ["Square", "Square with hole", "Islands", "Small lake", "Small pair"], "for...of in order");
const counts = [];
for (const l of map.Layers) counts.push(l.Features.Count);
expect(counts, [5, 5]);
let bins = 0;
for (const b of map.Bins) { expect(typeof b.Color, "number"); ++bins; }
expect(bins, 7);

const e = features._NewEnum;
expect(e.Next(2).map(f => f.Name), ["Square", "Square with hole"], "Next(2)");
expect(e.Skip(1), true, "Skip within the elements");
const clone = e.Clone();
expect(e.Next(5).map(f => f.Name), ["Small lake", "Small pair"], "Next past the end gives fewer");
expect(e.Next(1).length, 0, "at the end");
expect(e.Skip(1), false, "Skip past the end");
expect(clone.Next(1)[0].Name, "Small lake", "the clone kept the position it was made at");
e.Reset();
expect(e.Next(1)[0].Name, "Square", "after Reset");
// A snapshot: the enumerator does not follow later changes of the collection.
const snapshot = map.Bins._NewEnum;
map.BinCount = 2;
expect(snapshot.Next(10).length, 7, "a snapshot of seven bins");

// --- names in any case, text across encodings ------------------------------------------------
map.SpatialDataName = '"tests/fixtures/mapinfo/gdal/points.tab"';
expect(map.layers.count, 1, "collection members in lower case");
expect(map.LAYERS(1).FEATURES.ITEM(2).NAME, "Abidjan, Côte d'Ivoire", "a name outside ASCII reads as the script's text");
const abidjan = map.Layers(1).Features("Abidjan, Côte d'Ivoire");
abidjan.alias = "Côte";
expect(abidjan.Alias, "Côte", "an alias outside ASCII comes back unchanged");
