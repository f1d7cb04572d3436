// The control's string table: the messages and fixed texts of the control, by id.
#pragma once

enum : unsigned {
    IDS_TYPE_NAME = 1,       // registered type name of the control
    IDS_DEFAULT_FACE = 105,  // fallback face of map texts
    IDS_HELP_FILE = 106,
    IDS_OPEN_FILTER = 119,  // file dialog filter of the data page
    IDS_BIN_ALGORITHM_RANGE = 120,
    IDS_COLOR_ALGORITHM_RANGE = 121,
    IDS_BIN_COUNT_RANGE = 122,
    IDS_ZOOM_AMOUNT_RANGE = 123,
    IDS_BIN_VALUE_NOT_MANUAL = 124,
    IDS_BIN_COLOR_NOT_MANUAL = 125,
    IDS_MAPINFO = 126,
    IDS_AUTOCAD = 127,
    IDS_EMPTY_BIN = 128,
    IDS_COLOR_HEADER = 129,
    IDS_VALUE_HEADER = 130,
    IDS_ZERO_DIGIT = 131,
    IDS_ATLASGIS = 132,
    // Context menu commands; their prompts share the ids.
    ID_MAP_RECENTER = 32768,
    ID_MAP_RESET_UNUSED = 32771,
    ID_MAP_RESET = 32772,
    ID_MAP_ZOOM_IN = 32773,
    ID_MAP_ZOOM_OUT = 32774,
    ID_MAP_COPY = 32775,
    ID_MAP_COPY_THEMATIC_UNUSED = 32776,
    ID_MAP_PASTE = 32777,
};

// The text of string `id`; an empty string for an id the table does not hold.
const char* LoadResString(unsigned id);
