// A host's session with the map control, decoded from bytes: automation calls through
// the control's IDispatch and the objects it hands out (collections, bins, layers,
// features, points, rectangles, enumerators), data bound through a cursor, text pasted,
// set or dropped, window messages (mouse, keys, context menu, commands), copying,
// painting at small sizes, the control going away under its objects, and a handler that
// calls back into the control while it fires an event. The dispatch fuzz target runs its
// inputs through RunDispatchScript, and the regression tests replay the inputs it found
// the same way.
//
// The bytes are read as operations until they run out (at most kMaxDispatchOps). A read
// past the end gives 0. Each operation starts with a byte whose value modulo 17 is:
//   0 call by member: OBJ MEMBER ACCESS ARGS   (MEMBER indexes the object's interface)
//   1 call by name:   OBJ ACCESS TEXT ARGS     (GetIDsOfNames, then Invoke)
//   2 call by DISPID: OBJ DISPID(4, LE) FLAGS COUNT ANY...
//   3 paint:          WIDTH HEIGHT KIND        (1 + WIDTH % 64 by 1 + HEIGHT % 48; KIND % 3:
//                                               a bitmap, the site's window, a metafile)
//   4 text:           MODE LENGTH(2, LE) BYTES (MODE % 4: the clipboard, the data object's
//                                               CF_TEXT, dragged and dropped, the property set)
//   5 bind:           ROWSET                   (the cursor offered for DataSource, bound)
//   6 notify:         EVENT ROWSET?            (EVENT bit 7: a new rowset first)
//   7 enumerator:     WHICH ACTION COUNT       (ACTION % 4: Next, Skip, Reset, Clone)
//   8 mouse:          KIND X Y [XH YH] FLAGS   (KIND % 16: left down, up, move, click,
//                                               double click, right and middle buttons;
//                                               from 16 on X and Y take high bytes)
//   9 command:        ITEM                     (a context menu command, or the raw byte)
//  10 copy:           FORMATS                  (Copy, then read the formats of bits 0-4)
//  11 release:        OBJ                      (drops the object)
//  12 new control                              (the old one goes; its objects go stale)
//  13 unbind
//  14 key:            KEY                      (bit 6: released rather than pressed)
//  15 context menu:   X Y ITEM
//  16 handler:        FILTER LENGTH BYTES      (operations run, at most 8, when the control
//                                               fires an event or tells of a property
//                                               change, as FILTER % 8 picks: 0 all events,
//                                               1 Change, 2 MouseDown, 3 MouseUp, 4 Click,
//                                               5 MouseMove, 6 property changes, 7 none;
//                                               not inside a handler; a handler neither
//                                               replaces the control nor paints its window)
// OBJ indexes the objects held (the first is the control's). ACCESS bits 0-1 pick the
// kind of call (0: a get or a method call, 1: a put, 2: method and get together,
// 3: an odd kind of bits 2-3); bit 4 gives one argument too few (bit 5 clear) or one too
// many (bit 5 set). Each argument is a byte K and its value: K % 8 below 6 gives the
// declared type, 6 an omitted argument, 7 a value of kind K / 8 % 20 (Empty, Null, I2,
// I4, R4, R8, BSTR, BOOL, UI1, ERROR, an object held, an IUnknown, by-reference I4, R8,
// BSTR, VARIANT, BOOL and IDispatch, a null object, by-reference I2); ANY is such a
// kind byte and its value. TEXT is a byte: one of the known texts (fixture names, data
// kinds, field names, colours, numbers) or, from 224 on, a length byte and that many
// bytes. ROWSET: a column count (% 5), each column's
// name (TEXT) and bindable flag, a row count (% 17), each cell (0: null, 1: a truth
// value, else TEXT).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr int kMaxDispatchOps = 256;

// Runs data as one session. Fixture names are found under sourceDir (the source tree).
// Each operation and call, with its outcome, is written to trace when it is given.
// Needs a Qt application (EnsureQtApplication) on the offscreen platform.
void RunDispatchScript(const std::uint8_t* data, std::size_t size, const std::string& sourceDir,
                       std::FILE* trace = nullptr);
