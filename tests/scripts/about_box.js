// AboutBox in a container without a window: the request reaches the site, which counts
// it and shows nothing; the call succeeds, returns nothing and leaves the control as it
// was. A handler may ask for it too. The keyboard reaches the control, but the control
// fires no KeyDown and no Error of its own.
host.paint();
host.modified = false;
host.clearEvents();
const scale = map.ScaleFactor;

expect(host.aboutBoxRequests, 0, "no request before the first call");
expect(map.AboutBox(), undefined, "AboutBox returns nothing");
expect(host.aboutBoxRequests, 1, "the site saw the request");
map.aboutbox();
expect(host.aboutBoxRequests, 2, "the name in any case");
expect(host.modified, false, "the About box leaves the control unmodified");
host.paint();
expect(host.events.length, 0, "the About box fires no event");
expect(map.ScaleFactor, scale);

// From an event handler, as a host's button would.
map.ZoomAmount = 2;
map.onChange = function () { map.AboutBox(); };
map.ScaleFactor = 3;
host.paint();
expect(host.aboutBoxRequests, 3, "asked from the Change handler");
map.onChange = null;

// Keys: Escape and a letter go to the control's keyboard handling; no KeyDown and no
// Error reach the script, and nothing else fires.
let keys = 0;
let errors = 0;
map.onKeyDown = function () { ++keys; };
map.onError = function () { ++errors; };
host.clearEvents();
host.key("Escape");
host.key(65);
host.paint();
expect(keys, 0, "no KeyDown from the control");
expect(errors, 0, "no Error from the control");
expect(host.events.length, 0, "no event at all from the keys");
