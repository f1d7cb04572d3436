// The clipboard: Copy offers the map and the data in their formats, each rendered when
// read; Paste and SetData take text; the data dropped with each key combination.
const scratch = args[0];
map.SpatialDataName = '"samples/world.tab"';
host.loadData("samples/world-pop.tsv");
host.paint();

map.Copy();
expect(host.clipboard.formats(), ["CF_METAFILEPICT", "PersistPropset", "CF_TEXT", "CF_BITMAP", "CF_PALETTE"],
       "the formats of Copy, in order");
const text = host.clipboard.text();
expect(text.split("\n")[0].split("\t")[0], "Fiji", "CF_TEXT holds the user data in their order");
host.clipboard.saveImage(scratch + "/copy.png");
host.clipboard.saveMetafile(scratch + "/copy.svg");

// The rendering is delayed: text read after a change shows the change.
map.FlushUserData();
expect(host.clipboard.text(), "", "the data at the time of reading");

// Copy then Paste: the rows come back.
host.clipboard.setText(text);
expect(map.Paste(), true);
host.paint();
map.Copy();
expect(host.clipboard.text(), text, "Copy, then Paste, then Copy round-trips the rows");
host.clearEvents();
map.ScaleFactor = 2;
expect(map.Paste(), true);
host.paint();
expect(host.events.filter(e => e.name === "Change").map(e => e.args[0]), [ceThematicData],
       "Paste fires Change 4 at the next paint, after a zoom in the same cycle");

host.clipboard.clear();
expect(host.clipboard.formats(), []);
expect(host.clipboard.text(), null);
expect(map.Paste(), false, "nothing to paste");
let refused = false;
try { host.clipboard.saveImage(scratch + "/none.png"); } catch (e) { refused = true; }
expect(refused, true, "no bitmap to save");

// Drops: the effect shown for each key combination; text is taken unless none.
const effects = [["left", "move"], ["left+ctrl", "copy"], ["left+shift", "move"], ["left+ctrl+shift", "none"]];
for (const [keys, effect] of effects) {
    host.setData("Before\t1");
    host.clearEvents();
    expect(host.drop("France\t5\nSpain\t3", keys), effect, "drop with " + keys);
    const changes = host.events.filter(e => e.name === "Change").map(e => e.args[0]);
    expect(changes, effect === "none" ? [] : [ceThematicData], "Change 4 at once for a drop with " + keys);
    map.Copy();
    expect(host.clipboard.text(), effect === "none" ? "Before\t1\n" : "France\t5\nSpain\t3\n", "rows after " + keys);
}

// SetData: the rows change at once and the control stays clean.
host.modified = false;
host.clearEvents();
expect(host.setData("Ohio\t12.5\r\nTexas\t7\r\n"), true);
expect(host.events.map(e => e.name), ["Change"], "SetData fires Change at once");
expect(host.modified, false, "data set by the container leave the control clean");
map.Copy();
expect(host.clipboard.text(), "Ohio\t12.5\nTexas\t7\n");
