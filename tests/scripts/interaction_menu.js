// The context menu: its items, command ids and enabling rules, EnableContextMenu, and
// each command chosen as a user chooses it.
const items = host.contextMenu(10, 10);
expect(items, [
    {text: "Copy", id: 32775, enabled: false}, {text: "Paste", id: 32777, enabled: false}, {separator: true},
    {text: "Recenter", id: 32768, enabled: false}, {text: "Zoom In", id: 32773, enabled: false},
    {text: "Zoom Out", id: 32774, enabled: false}, {separator: true}, {text: "Reset", id: 32772, enabled: false},
], "no data open, nothing on the clipboard: every command greyed");
host.clipboard.setText("France\t1");
expect(host.contextMenu(10, 10)[1].enabled, true, "Paste with text on the clipboard");
// Choosing a greyed command does nothing.
host.contextMenu(10, 10, "Zoom In");
expect(map.ScaleFactor, 1, "greyed Zoom In does nothing");

map.SpatialDataName = '"samples/world.tab"';
host.paint();
expect(host.contextMenu(10, 10).filter(i => !i.separator).map(i => i.enabled), [true, true, true, true, true, true],
       "with data open");

map.ZoomAmount = 4;
host.contextMenu(320, 240, "Zoom In");
expect(map.ScaleFactor, 4, "Zoom In multiplies by ZoomAmount");
host.contextMenu(320, 240, "Zoom Out");
expect(map.ScaleFactor, 1, "Zoom Out divides by ZoomAmount");
host.paint();
host.clearEvents();

// Recenter at the point of the menu: that point becomes the centre of the picture.
host.mouse("move", 100, 120, "");
const x = map.CurDataX, y = map.CurDataY;
host.contextMenu(100, 120, "Recenter");
host.paint();
expect(host.events.filter(e => e.name === "Change").map(e => e.args[0]), [ceCenter], "Recenter: Change 1");
host.mouse("move", 320, 240, "");
expect(Math.abs(map.CurDataX - x) <= 1 && Math.abs(map.CurDataY - y) <= 1, true, "the point is at the centre");

host.contextMenu(10, 10, "Reset");
expect([map.ScaleFactor, map.Center.X, map.Center.Y],
       [1, (map.TotalDataExtent.MinX + map.TotalDataExtent.MaxX) / 2,
        (map.TotalDataExtent.MinY + map.TotalDataExtent.MaxY) / 2], "Reset: the default view");

// Copy and Paste through the menu.
host.contextMenu(10, 10, "Paste");
expect(map.DataFieldType, dtNumeric, "Paste from the menu took the text");
host.contextMenu(10, 10, "Copy");
expect(host.clipboard.text(), "France\t1\n", "Copy from the menu");

// With the context menu disabled a right click shows nothing, but the events fire.
map.EnableContextMenu = false;
host.clearEvents();
host.mouse("rdown", 50, 50, "right");
host.mouse("rup", 50, 50, "");
expect(host.contextMenu(50, 50), [], "no menu");
expect(host.events.map(e => e.name), ["MouseDown", "MouseUp", "Click"], "the events of the right click");
expect(host.events[0].args[0], 2, "the right button");

let refused = false;
map.EnableContextMenu = true;
try { host.contextMenu(10, 10, "Print"); } catch (e) { refused = true; }
expect(refused, true, "an item the menu does not have throws");
