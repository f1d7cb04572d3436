#include "hosts/cli/container_files.h"

#include <memory>

#include <QImage>

#include "control/tessel_ctrl.h"
#include "hosts/cli/files.h"
#include "hosts/cli/output_file.h"
#include "platform/com/ascii_case.h"
#include "platform/olectl/headless_site.h"
#include "platform/qt/qt_memory_dc.h"
#include "platform/qt/qt_vector_dc.h"

namespace tintara::cli {

namespace {

constexpr int kPngQuality = 50;

bool EndsWithNoCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && EqualsAsciiNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// Paints the control once and writes the picture through out (opened). False with
// out's error set on failure; the caller commits.
bool PaintPicture(CTesselCtrl& control, int width, int height, RenderFormat format, OutputFile& out,
                  CQtBitmapDC* bitmap)
{
    const RECT bounds{0, 0, width, height};
    if (format == RenderFormat::Png) {
        std::unique_ptr<CQtBitmapDC> own;
        if (bitmap == nullptr) {
            own = std::make_unique<CQtBitmapDC>(width, height);
            bitmap = own.get();
        }
        if (bitmap->Width() != width || bitmap->Height() != height) {
            out.Fail("the picture is too large");
            return false;
        }
        control.OnDraw(bitmap, bounds, bounds);
        // Quality 50 asks zlib for a middle level of compression: about half the time
        // of Qt's default level for a third more bytes on large maps.
        if (!bitmap->Image().save(out.Device(), "PNG", kPngQuality)) out.Fail("the PNG encoder failed");
        return !out.Failed();
    }
    std::unique_ptr<CQtVectorDC> dc;
    if (format == RenderFormat::Svg)
        dc = std::make_unique<CQtSvgDC>(out.Device(), width, height);
    else
        dc = std::make_unique<CQtPdfDC>(out.Device(), width, height);
    if (!dc->IsOk()) {
        out.Fail("the vector writer could not start");
        return false;
    }
    control.OnDrawMetafile(dc.get(), bounds);
    if (!dc->Finish()) out.Fail("the vector writer failed");
    return !out.Failed();
}

}  // namespace

std::optional<RenderFormat> PictureFormatOf(const std::string& path)
{
    if (EndsWithNoCase(path, ".png")) return RenderFormat::Png;
    if (EndsWithNoCase(path, ".svg")) return RenderFormat::Svg;
    if (EndsWithNoCase(path, ".pdf")) return RenderFormat::Pdf;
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
    if (!site.clipboard.SetText(std::move(text)) || !control.Paste()) {
        message = "the user data " + path + " could not be pasted";
        return false;
    }
    empty = control.Thematic().UserData().IsEmpty();
    return true;
}

bool LoadPropertyFile(CTesselCtrl& control, const std::string& path, std::string& message)
{
    std::string form;
    if (!ReadWholeFile(path, form, message, kMaxInputBytes)) {
        message = "cannot read the properties " + path + ": " + message;
        return false;
    }
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(form.data());
    if (form.compare(0, 4, "TNPB") == 0) {
        if (!control.LoadPropertiesStream(bytes, form.size())) {
            message = "the properties " + path + " are not a valid property stream";
            return false;
        }
        return true;
    }
    control.LoadPropertiesText(form);
    return true;
}

bool SavePropertyFile(CTesselCtrl& control, const std::string& path, std::string& message)
{
    if (WriteWholeFile(path, control.SavePropertiesText(), message)) return true;
    message = "cannot write the properties " + path + ": " + message;
    return false;
}

bool WritePicture(CTesselCtrl& control, int width, int height, const std::string& path, RenderFormat format,
                  std::string& message, CQtBitmapDC* bitmap)
{
    OutputFile out(path);
    if (!out.Open() || !PaintPicture(control, width, height, format, out, bitmap) || !out.Commit()) {
        message = out.Error();
        return false;
    }
    return true;
}

}  // namespace tintara::cli
