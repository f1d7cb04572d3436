// The control's properties and methods by name, as scripts reach them: any letter case,
// the conversions of a put, the errors with their numbers and texts, the value objects
// of the view, colours as OLE_COLOR numbers.
const INVALID_VALUE = 0x800A017C;  // control error 380
const READ_ONLY = 0x800A017F;      // 383
const NOT_A_MEMBER = 0x80020003;   // DISP_E_MEMBERNOTFOUND
const TYPE_MISMATCH = 0x80020005;  // DISP_E_TYPEMISMATCH
const OVERFLOW = 0x8002000A;       // DISP_E_OVERFLOW
const BAD_PARAM_COUNT = 0x8002000E;

// Names in any case.
map.BinCount = 7;
expect(map.bincount, 7, "bincount");
expect(map.BINCOUNT, 7, "BINCOUNT");
map.bINcOUNT = 3;
expect(map.BinCount, 3, "a put in mixed case");
expect(typeof map.refresh, "function", "methods are functions");
expect("BinCount" in map, true, "'in' knows the members");
expect("NoSuchThing" in map, false);

// Types of the gets.
expect(typeof map.ScaleFactor, "number");
expect(typeof map.KeepAspect, "boolean");
expect(typeof map.SpatialDataType, "string");
expect(map.SpatialDataType, "MapInfo", "a new control's SpatialDataType");

// Puts convert as Automation does.
map.BinCount = "5";
expect(map.BinCount, 5, "text to a long");
map.KeepAspect = 1;
expect(map.KeepAspect, true, "a number to a boolean");
map.KeepAspect = "False";
expect(map.KeepAspect, false, "text to a boolean");
expectError(() => { map.BinCount = "five"; }, TYPE_MISMATCH, undefined, "text that is no number");
expectError(() => { map.BinCount = 1e12; }, OVERFLOW, undefined, "a number beyond a long");
expectError(() => { map.BinAlgorithm = [1]; }, TYPE_MISMATCH, undefined, "an array");

// The control's own errors, and a failed put changes nothing.
expectError(() => { map.BinCount = 17; }, INVALID_VALUE, "Value must be between 1 and 16!");
expectError(() => { map.BinCount = 0; }, INVALID_VALUE, "Value must be between 1 and 16!");
expect(map.BinCount, 5, "after the refused puts");
map.BinCount = 16;
expectError(() => { map.BinAlgorithm = 6; }, INVALID_VALUE, "Value must be between 0 and 5!");
expectError(() => { map.BinAlgorithm = -1; }, INVALID_VALUE, "Value must be between 0 and 5!");
map.BinAlgorithm = baManualExactMatch;
expectError(() => { map.ColorAlgorithm = 8; }, INVALID_VALUE, "Value must be between 0 and 7!");
map.ColorAlgorithm = caManual;
expectError(() => { map.ZoomAmount = 0.999; }, INVALID_VALUE, "Number must be greater than or equal to 1.0!");
map.ZoomAmount = 1.0;
expect(map.ZoomAmount, 1);

// Read-only members, unknown names, wrong argument counts.
expectError(() => { map.DataFieldType = 1; }, READ_ONLY, "Property is read-only");
expectError(() => { map.TotalDataExtent = {MinX: 0, MinY: 0, MaxX: 1, MaxY: 1}; }, READ_ONLY, "Property is read-only");
expectError(() => { map.Bins = 1; }, READ_ONLY);
expectError(() => map.BinCont, NOT_A_MEMBER, "Object doesn't support this property or method: 'BinCont'");
expectError(() => { map.BinCont = 1; }, NOT_A_MEMBER);
expectError(() => map.Refresh(1), BAD_PARAM_COUNT, "Wrong number of arguments");

// Colours are OLE_COLOR numbers: unsigned, system colours with the high bit.
expect(map.BackColor, 0x80000005, "the default BackColor (the window colour)");
map.BackColor = 0x00FF8040;
expect(map.BackColor, 0x00FF8040);
map.BackColor = "#102030";
expect(map.BackColor, 0x302010, "#RRGGBB text as 0x00BBGGRR");

// The view values: detached objects, put back as objects or as plain values.
map.SpatialDataName = '"samples/world.tab"';
host.paint();
const extent = map.TotalDataExtent;
expect([extent.MinX, extent.MinY, extent.MaxX, extent.MaxY], [-180000000, -90000000, 180000000, 83645130]);
expect([extent.Left, extent.Top, extent.Right, extent.Bottom], [-180000000, -90000000, 180000000, 83645130],
       "the sides of a rectangle as its bounds");
const centre = map.Center;
centre.X = 1000000;
expect(map.Center.X === 1000000, false, "a changed point moves nothing");
map.Center = centre;
expect(map.Center.x, 1000000, "the point put back");
map.Center = {x: 2000000, y: 3000000};
expect([map.Center.X, map.Center.Y], [2000000, 3000000], "a plain {X, Y}");
expectError(() => { map.Center = extent; }, TYPE_MISMATCH, undefined, "a rectangle where a point belongs");
expectError(() => { map.Center = {Z: 1}; }, TYPE_MISMATCH, undefined, "an object without X and Y");
map.RegionOfInterest = {MinX: -90000000, MinY: -45000000, MaxX: 90000000, MaxY: 0};
expect(map.ScaleFactor, 2, "ScaleFactor from the wider side: 360 / 180 degrees");
map.RegionOfInterest = {Left: -45000000, Top: -45000000, Right: 45000000, Bottom: 45000000};
expect(Math.abs(map.ScaleFactor - 173645130 / 90000000) < 1e-9, true, "a square uses the height");

// Methods.
expect(map.Paste(), false, "Paste with nothing on the clipboard");
map.FlushUserData();
expect(map.DataFieldType, dtNone);

// The enums are global constants.
expect([baDefault, baEqualCount, baManualExactMatch, caReds, caManual, dtAlphaNumeric, ceThematicData],
       [0, 2, 5, 0, 7, 2, 4]);
