// host.create gives a second control in the same host: created through the registry
// when the control is registered, else the linked-in one; either way it is a control of
// its own, with its own data, bins and objects.
const E_FAIL = 0x80004005;
const polygons = '"tests/fixtures/mapinfo/gdal/polygons.tab"';

const second = host.create("Tintrix.TintrixCtrl.1");
expect(second.BinCount, 5, "a new control has the default bins");
second.BinCount = 9;
expect(second.BinCount, 9);
expect(map.BinCount, 5, "the first control keeps its own bins");

second.SpatialDataName = polygons;
expect(second.Layers.Count, 1, "the second control opened the table");
expect(map.Layers.Count, 0, "the first control has no data");
const layer = second.Layers(1);

const third = host.create("Tintrix.TintrixCtrl.1");
expect(third.Layers.Count, 0, "each call makes a new control");
expect(layer.Name, second.Layers(1).Name, "objects of the second control stay valid while it lives");

expectError(() => host.create("No.Such.Class"), E_FAIL, undefined, "an unregistered ProgID");
