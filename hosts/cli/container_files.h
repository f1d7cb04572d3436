// What a container around one control does with files, shared by `tintara render` and
// `tintara script`: pasting user data from a TSV file, loading and saving the property
// form, and writing the picture as PNG, SVG or PDF.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "hosts/cli/text_input.h"

class CDC;
class CHeadlessSite;
class CTesselCtrl;
class CQtBitmapDC;

namespace tintara::cli {

enum class RenderFormat { Png, Svg, Pdf };

// The format named by the path's extension (.png, .svg, .pdf in any case).
std::optional<RenderFormat> PictureFormatOf(const std::string& path);

// The largest input file read whole (user data, property forms): far beyond any real
// table of names and values, it keeps a device such as /dev/zero from eating memory.
inline constexpr std::size_t kMaxInputBytes = std::size_t{512} << 20;

// Pastes the text of path through the site's clipboard as the Paste method takes it.
// False with message set when the file cannot be read or the paste fails; empty is set
// when the text held no rows of a name, a TAB and a value.
bool PasteUserDataFile(CHeadlessSite& site, CTesselCtrl& control, const std::string& path, std::string& message,
                       bool& empty);

// Reads the user data at path ("-": standard input), adapts the text as options say
// (encodings, header rows, CSV, number forms: AdaptUserDataRows) and pastes the rows as
// Paste takes the adapted text (CTesselCtrl::PasteUserData). False with message set when
// the file cannot be read or adapted; input holds the adaptation's notes and warnings.
bool PasteAdaptedUserData(CTesselCtrl& control, const std::string& path, const TextInputOptions& options,
                          TextInputResult& input, std::string& message);

// How a property form names its spatial data: as the control holds the name, or (the
// command's forms) with relative paths taken from the form's folder, so that a folder
// of a map and its form can move as one.
enum class FormPaths { AsStored, RelativeToForm };

// Loads a property form saved by SavePropertyFile (the text form, or the binary stream
// that starts with "TNPB"). A text form a person edited in UTF-8 is converted to the
// code page (unconvertible, when given, counts the characters that became '?'). False
// with message set when it cannot be read or is not a valid stream. "-" reads standard
// input.
bool LoadPropertyFile(CTesselCtrl& control, const std::string& path, std::string& message,
                      std::size_t* unconvertible = nullptr, FormPaths paths = FormPaths::AsStored);
// Writes the control's property bag in its text form (one Name=Value per line),
// replacing path only when all of it was written. With RelativeToForm, the spatial data
// paths are written relative to the form's folder when they lie inside it, else
// absolute.
bool SavePropertyFile(CTesselCtrl& control, const std::string& path, std::string& message,
                      FormPaths paths = FormPaths::AsStored);

// What a picture holds beside the map, drawn after it through the same context.
struct PictureExtras {
    int stripWidth = 0;              // pixels added to the right of the map
    bool antialias = false;          // smooth edges (PNG)
    std::function<void(CDC&)> draw;  // null: nothing
};

// Paints the control once at width x height and writes the picture: PNG from the
// control's cached bitmap (OnDraw into bitmap when given, else into a new one), SVG and
// PDF as vector output (OnDrawMetafile). The file is replaced only when all of it was
// written; "-" writes to standard output. extras widen the picture and draw after the
// map (a given bitmap is then not used). False with message set on failure.
bool WritePicture(CTesselCtrl& control, int width, int height, const std::string& path, RenderFormat format,
                  std::string& message, CQtBitmapDC* bitmap = nullptr, const PictureExtras* extras = nullptr);

}  // namespace tintara::cli
