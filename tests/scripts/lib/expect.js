
// The shared helper of the scripted tests, appended to each test before it runs: its
// function declarations are hoisted, so a test uses them from its first line and keeps
// its own line numbers in failures.

// Throws unless actual and expected are the same (===, or equal JSON for arrays and
// plain objects).
function expect(actual, expected, what) {
    what = at(what);
    const same = (typeof expected === "object" && expected !== null)
        ? JSON.stringify(actual) === JSON.stringify(expected)
        : actual === expected;
    if (!same) {
        throw new Error(what + ": expected " + show(expected) + ", got " + show(actual));
    }
}

// Runs fn and throws unless it threw an error with that number (an HRESULT as an
// unsigned number) and, when given, that description. Returns the error.
function expectError(fn, number, description, what) {
    what = at(what);
    const label = what + ": ";
    try {
        fn();
    } catch (e) {
        if (e.number !== number) {
            throw new Error(label + "expected error 0x" + hex(number) + ", got " +
                            (e.number === undefined ? "'" + e.message + "'" : "0x" + hex(e.number) + " '" + e.message + "'"));
        }
        if (description !== undefined && e.description !== description)
            throw new Error(label + "expected description " + show(description) + ", got " + show(e.description));
        if (e.message !== e.description)
            throw new Error(label + "message " + show(e.message) + " differs from description " + show(e.description));
        return e;
    }
    throw new Error(label + "expected error 0x" + hex(number) + ", nothing was thrown");
}

// "line N" of the test's call of the helper (the second frame of the stack), with what.
function at(what) {
    const frames = String(new Error().stack).split("\n");
    const caller = frames.length > 2 ? frames[2] : "";
    const line = caller.substring(caller.lastIndexOf(":") + 1);
    return "line " + line + (what ? " (" + what + ")" : "");
}

function hex(n) { return (n >>> 0).toString(16).toUpperCase().padStart(8, "0"); }

function show(v) {
    if (typeof v === "string") return JSON.stringify(v);
    if (typeof v === "number") return Number.isInteger(v) && v > 0xFFFF ? v + " (0x" + v.toString(16) + ")" : String(v);
    if (typeof v === "object" && v !== null) return JSON.stringify(v);
    return String(v);
}
