/*
 * Moves user data, property forms and pictures between files and one control. Input is read whole,
 * up to kMaxInputBytes, and reaches the control through the clipboard, as adapted rows, or as a
 * property stream or text. A picture goes through an OutputFile that is opened, painted and
 * committed in that order. Errors come back as false with a message, and the input functions put
 * the path in front of the cause.
 */
#include "hosts/cli/container_files.h"

#include <filesystem>
#include <memory>

#include <QImage>

#include "control/tessel_ctrl.h"
#include "hosts/cli/files.h"
#include "hosts/cli/output_file.h"
#include "hosts/cli/png_writer.h"
#include "hosts/cli/property_paths.h"
#include "hosts/cli/text_input.h"
#include "platform/com/ascii_case.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"

namespace tintara::cli {

namespace {

constexpr int kPngQuality = 50;

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    // Without the size test, the subtraction would wrap for a short text and substr would throw.
    return text.size() >= suffix.size() && EqualsAsciiNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Paints the control once and writes the picture through out (opened). False with
// out's error set on failure; the caller commits.
bool PaintPicture(CTesselCtrl& control, int width, int height, RenderFormat format, OutputFile& out,
                  CQtBitmapDC* bitmap, const PictureExtras& extras)
{
    // bounds covers the map alone: with width 800 and a strip of 200, the map is drawn in x 0 to
    // 800 and the picture is 1000 wide.
    const RECT bounds{0, 0, width, height};
    const int pictureWidth = width + extras.stripWidth;
    auto drawExtras = [&](CDC& dc) {
        // The strip is filled white before extras.draw runs, so that whatever it draws there stays
        // on top.
        if (extras.stripWidth > 0)
            dc.FillRect(RECT{width, 0, pictureWidth, height}, CreateSolidBrush(0x00FFFFFF));
        if (extras.draw)
            extras.draw(dc);
    };
    if (format == RenderFormat::Png) {
        std::unique_ptr<CQtBitmapDC> own;
        // A caller's bitmap is used only when there is no strip; own keeps a new one alive until
        // the PNG is written.
        if (bitmap == nullptr || extras.stripWidth > 0) {
            own = std::make_unique<CQtBitmapDC>(pictureWidth, height);
            bitmap = own.get();
        }
        // Applies to a caller's bitmap as well as a new one: any size other than the picture's is
        // refused before the control draws.
        if (bitmap->Width() != pictureWidth || bitmap->Height() != height) {
            out.Fail("the picture is too large");
            return false;
        }
        // Set on every paint, because a caller's bitmap may still carry the setting of an earlier
        // picture.
        bitmap->SetAntialiasing(extras.antialias);
        control.OnDraw(bitmap, bounds, bounds);
        drawExtras(*bitmap);
        // Quality 50 asks zlib for a middle level of compression: about half the time
        // of Qt's default level for a third more bytes on large maps. The bitmap's own
        // pixels are written, without a copy.
        if (!WritePng(bitmap->View(), kPngQuality, *out.Device()))
            out.Fail("the PNG encoder failed");
        return !out.Failed();
    }
    std::unique_ptr<CQtVectorDC> dc;
    if (format == RenderFormat::Svg)
        dc = std::make_unique<CQtSvgDC>(out.Device(), pictureWidth, height);
    else
        dc = std::make_unique<CQtPdfDC>(out.Device(), pictureWidth, height);
    if (!dc->IsOk()) {
        out.Fail("the vector writer could not start");
        return false;
    }
    control.OnDrawMetafile(dc.get(), bounds);
    drawExtras(*dc);
    if (!dc->Finish())
        out.Fail("the vector writer failed");
    return !out.Failed();
}

}  // namespace

std::optional<RenderFormat> PictureFormatOf(const std::string& path)
{
    if (EndsWithNoCase(path, ".png"))
        return RenderFormat::Png;
    if (EndsWithNoCase(path, ".svg"))
        return RenderFormat::Svg;
    if (EndsWithNoCase(path, ".pdf"))
        return RenderFormat::Pdf;
    return std::nullopt;
}

bool PasteUserDataFile(CHeadlessSite& site, CTesselCtrl& control, const std::string& path, std::string& message,
                       bool& empty)
{
    std::string text;
    if (!ReadWholeFile(path, text, message, kMaxInputBytes)) {
        message = "cannot read the user data " + path + ": " + message;
        return false;
    }
    // The text is moved into the clipboard, and Paste runs only when the clipboard took it.
    if (!site.clipboard.SetText(std::move(text)) || !control.Paste()) {
        message = "the user data " + path + " could not be pasted";
        return false;
    }
    // Read after the paste: a file without a usable row still succeeds and only sets empty. On the
    // failures above, empty is left as the caller had it.
    empty = control.Thematic().UserData().IsEmpty();
    return true;
}

bool PasteAdaptedUserData(CTesselCtrl& control, const std::string& path, const TextInputOptions& options,
                          TextInputResult& input, std::string& message)
{
    std::string bytes;
    if (!ReadWholeFile(path == "-" ? "/dev/stdin" : path, bytes, message, kMaxInputBytes)) {
        message = "cannot read the user data " + path + ": " + message;
        return false;
    }
    CUserDataTable rows;
    // message first receives the adapter's reason and is then rebuilt with the path in front. The
    // control is not touched until the whole text has been adapted.
    if (!AdaptUserDataRows(bytes, path, options, input, rows, message)) {
        message = "the user data " + path + ": " + message;
        return false;
    }
    control.PasteUserData(std::move(rows));
    return true;
}

bool LoadPropertyFile(CTesselCtrl& control, const std::string& path, std::string& message, std::size_t* unconvertible,
                      FormPaths paths)
{
    std::string form;
    if (!ReadWholeFile(path == "-" ? "/dev/stdin" : path, form, message, kMaxInputBytes)) {
        message = "cannot read the properties " + path + ": " + message;
        return false;
    }
    // For "/maps/a/form.txt" this is "/maps/a"; for "-" or a bare file name it is empty.
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(form.data());
    // A file shorter than four bytes compares unequal and is taken as text.
    if (form.compare(0, 4, "TNPB") == 0) {
        if (!control.LoadPropertiesStream(bytes, form.size())) {
            message = "the properties " + path + " are not a valid property stream";
            return false;
        }
        if (paths == FormPaths::AsStored)
            return true;
        // The stream is loaded as it stands, so its path is resolved afterwards on the control,
        // and set again only when resolving changed it.
        const std::string stored = control.GetSpatialDataName();
        const std::string resolved = ResolvePathsAgainst(stored, folder);
        if (resolved != stored)
            control.SetSpatialDataName(resolved);
        return true;
    }
    std::size_t lost = 0;
    const std::string text = ToAnsiCodePage(form, lost);
    if (unconvertible)
        *unconvertible = lost;
    // Here the path is rewritten in the text before loading, so the control is handed the resolved
    // name from the start.
    control.LoadPropertiesText(
        paths == FormPaths::AsStored ? text : RewriteProperty(text, "SpatialDataName", &ResolvePathsAgainst, folder));
    return true;
}

bool SavePropertyFile(CTesselCtrl& control, const std::string& path, std::string& message, FormPaths paths)
{
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    std::string form = control.SavePropertiesText();
    // Only the text to be written changes; the control keeps the path it holds.
    if (paths == FormPaths::RelativeToForm)
        form = RewriteProperty(form, "SpatialDataName", &PathsRelativeTo, folder);
    if (WriteWholeFile(path, form, message))
        return true;
    message = "cannot write the properties " + path + ": " + message;
    return false;
}

bool WritePicture(CTesselCtrl& control, int width, int height, const std::string& path, RenderFormat format,
                  std::string& message, CQtBitmapDC* bitmap, const PictureExtras* extras)
{
    const PictureExtras none;
    std::unique_ptr<OutputFile> out = path == "-" ? OutputFile::StandardOutput() : std::make_unique<OutputFile>(path);
    // The chain stops at the first step that fails, so Commit is reached only after a picture was
    // painted without error, and out holds the message of the step that failed.
    if (!out->Open() || !PaintPicture(control, width, height, format, *out, bitmap, extras ? *extras : none) ||
        !out->Commit()) {
        message = out->Error();
        return false;
    }
    return true;
}

}  // namespace tintara::cli
