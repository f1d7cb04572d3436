// Mouse and keyboard on the world sample as a host delivers them: clicks pick into
// PickedFeatures, the key combinations choose the drag, bands zoom, CurDataX/CurDataY
// follow every move, and the stock mouse events carry their button and shift arguments.
map.SpatialDataName = '"samples/world.tab"';
host.paint();
map.ScaleFactor = 8;
map.Center = {X: 2500000, Y: 46500000};  // France at the centre (data units: millionths of a degree)
host.paint();

// A plain click picks France.
host.clearEvents();
host.mouse("down", 320, 240, "left");
expect(host.captured, true, "capture from button down");
host.mouse("up", 320, 240, "");
expect(host.captured, false, "capture released at button up");
expect(map.PickedFeatures.Count, 1, "one feature under the click");
expect(map.PickedFeatures(1).Name, "France");
const names = host.events.map(e => e.name);
expect(names, ["MouseDown", "MouseUp", "Click"], "the stock events of a click");
expect(host.events[0].args, [1, 0, 320, 240], "MouseDown: left button, no shift, the point");
// A click on the sea picks nothing; the picks follow the last click only.
host.mouse("down", 5, 5, "left");
host.mouse("up", 5, 5, "");
expect(map.PickedFeatures.Count, 0, "nothing under a click on the sea");

// Left with the right button held is a pick too, not a drag.
host.mouse("down", 320, 240, "left+right");
expect(host.cursor, "IDC_ARROW", "no drag cursor for left+right");
host.mouse("up", 320, 240, "right");
expect(map.PickedFeatures.Count, 1, "left+right picks");

// Ctrl+Shift starts a zoom-out band: its cursor, the confinement, then Escape.
host.mouse("down", 100, 100, "left+ctrl+shift");
expect(host.cursor, 216, "the zoom-out cursor");
expect(host.clipRect, {left: 0, top: 0, right: 640, bottom: 480}, "the cursor is kept in the window");
host.key("Escape");
expect(host.cursor, "IDC_ARROW", "Escape restores the cursor");
expect(host.clipRect, null, "Escape releases the confinement");
host.mouse("up", 100, 100, "ctrl+shift");

// A Shift-click without moving zooms in by ZoomAmount; the band ends with Change 3.
host.paint();
host.clearEvents();
map.ZoomAmount = 2;
host.mouse("down", 320, 240, "left+shift");
expect(host.cursor, 215, "the zoom-in cursor");
host.mouse("up", 320, 240, "shift");
expect(map.ScaleFactor, 16, "Shift-click zooms in by ZoomAmount");
host.paint();
expect(host.events.filter(e => e.name === "Change").map(e => e.args[0]), [ceCenterAndScale],
       "a band ends with Change 3");
expect(host.events[0].args[1], 1, "MouseDown's Shift argument holds Shift");

// A band 6 x 6 zooms to the band, 5 x 40 zooms in by ZoomAmount; a square band takes
// the extent's height: (extent height / band height in data units).
function band(x0, y0, x1, y1) {
    host.paint();
    host.mouse("down", x0, y0, "left+shift");
    host.mouse("move", x1, y1, "left+shift");
    host.mouse("up", x1, y1, "shift");
}
const extent = map.TotalDataExtent;
const before = map.ScaleFactor;
band(300, 200, 340, 240);  // 40 x 40 pixels
const unitsPerPixel = (extent.MaxY - extent.MinY) / (480 * before);
const expected = (extent.MaxY - extent.MinY) / (40 * unitsPerPixel);
expect(Math.abs(map.ScaleFactor - expected) / expected < 0.01, true,
       "a square band scales by the height: " + map.ScaleFactor + " for " + expected);
const afterSquare = map.ScaleFactor;
band(300, 200, 305, 240);  // 5 x 40: too narrow
expect(map.ScaleFactor, afterSquare * 2, "a 5 x 40 band zooms in by ZoomAmount");

// Every move changes CurDataX and CurDataY, one data unit apart for one pixel at least.
map.ScaleFactor = 1;
host.paint();
host.mouse("move", 100, 100, "");
const x1 = map.CurDataX, y1 = map.CurDataY;
host.mouse("move", 200, 50, "");
expect(map.CurDataX > x1 && map.CurDataY > y1, true, "x grows to the right and y upward");
expect(Number.isInteger(map.CurDataX) && Number.isInteger(map.CurDataY), true, "whole data units");

// A double click fires DblClick and no Click for its release.
host.clearEvents();
host.mouse("down", 10, 10, "left");
host.mouse("up", 10, 10, "");
host.mouse("dblclick", 10, 10, "left");
host.mouse("up", 10, 10, "");
expect(host.events.map(e => e.name), ["MouseDown", "MouseUp", "Click", "MouseDown", "DblClick", "MouseUp"],
       "the events of a double click");

// Unknown kinds and keys are refused.
let refused = false;
try { host.mouse("wheel", 1, 1, ""); } catch (e) { refused = true; }
expect(refused, true, "an unknown mouse kind throws");
refused = false;
try { host.mouse("down", 1, 1, "left+meta"); } catch (e) { refused = true; }
expect(refused, true, "an unknown key throws");
