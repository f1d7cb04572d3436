// The SVG and PDF contexts write files; a recording replays onto the raster context
// exactly as the calls drawn directly.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/gdi/metafile_dc.h"
#include "platform/qt/qt_vector_dc.h"
#include "raster_helpers.h"

namespace {

// Binary mode keeps the bytes as written. A file that can't be opened gives an empty string, so
// the searches in the tests then fail instead of throwing.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A scene touching every kind of call.
void DrawScene(CDC& dc)
{
    // Opaque mode comes first so that the gaps of the dashed pen and of the hatch take the yellow
    // background.
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kYellow);
    dc.SelectObject(CreatePen(PS_DASH, 1, kBlue));
    dc.SelectObject(CreateHatchBrush(HS_DIAGCROSS, kRed));
    dc.Rectangle(5, 5, 60, 40);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(CreatePen(PS_SOLID, 3, kGreen));
    dc.SelectObject(CreateSolidBrush(RGB(10, 120, 200)));
    // The first four points are the outer square, the last four an inner one from (80, 20) to
    // (100, 40). Both turn the same way, so alternate filling leaves a hole where winding would
    // fill it.
    const POINT pts[] = {{70, 10}, {110, 10}, {110, 50}, {70, 50}, {80, 20}, {100, 20}, {100, 40}, {80, 40}};
    const int counts[] = {4, 4};
    dc.PolyPolygon(pts, counts, 2);
    dc.SelectStockObject(BLACK_PEN);
    dc.Ellipse(10, 50, 50, 80);
    dc.Arc(60, 55, 100, 95, 100, 75, 80, 55);
    dc.RoundRect(105, 60, 140, 95, 12, 8);
    dc.MoveTo(0, 99);
    dc.LineTo(150, 60);
    // AngleArc first joins the current position to the start of the arc, so the LineTo before it
    // matters: a line runs from (150, 60) to (135, 30).
    dc.AngleArc(120, 30, 15, 0, 270);
    // The counts split the five points below into a two-point line and a three-point one; their
    // sum must match the array.
    const int lines[] = {2, 3};
    const POINT run[] = {{0, 0}, {20, 2}, {30, 30}, {40, 2}, {50, 30}};
    dc.PolyPolyline(run, lines, 2);
    dc.SelectObject(CreateFont(-14, 0, 300, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "DejaVu Sans"));
    dc.SetTextColor(kRed);
    dc.SetTextAlign(TA_BASELINE | TA_CENTER);
    dc.TextOut(75, 90, "Tintara");
    // The memory context and its bitmap are used without a check, so a target must supply them
    // even when its own output failed. The context is gone when this function returns, so a
    // recording must keep the pixels itself to replay them later.
    std::unique_ptr<CDC> memory = dc.CreateCompatibleDC();
    HBITMAP bitmap = memory->CreateCompatibleBitmap(8, 8);
    memory->SelectObject(bitmap);
    memory->FillSolidRect(RECT{0, 0, 8, 8}, kBlue);
    // Right and bottom are exclusive: green covers pixels 2 to 5 and leaves a blue border two
    // pixels wide, so a shifted or flipped copy can be noticed.
    memory->FillSolidRect(RECT{2, 2, 6, 6}, kGreen);
    dc.BitBlt(140, 0, 8, 8, memory.get(), 0, 0, SRCCOPY);
    dc.DrawFocusRect(RECT{2, 2, 148, 98});
}

TEST(QtVectorDC, SvgAndPdfFilesAreWritten)
{
    const auto dir = std::filesystem::temp_directory_path() / "tintara_qt_vector_test";
    std::filesystem::create_directories(dir);
    {
        CQtSvgDC svg((dir / "scene.svg").string(), 150, 100);
        ASSERT_TRUE(svg.IsOk());
        EXPECT_EQ(svg.GetDeviceCaps(LOGPIXELSY), 96);
        EXPECT_NE(svg.GetDeviceCaps(TECHNOLOGY), DT_METAFILE);
        DrawScene(svg);
        // Only the first call ends the document and reports success; a repeated call returns
        // false.
        EXPECT_TRUE(svg.Finish());
        EXPECT_FALSE(svg.Finish());
        EXPECT_FALSE(svg.Polyline(nullptr, 0));  // drawing after the end does nothing
    }
    {
        // The inner scope matters: the file is complete only once the destructor has run, and it
        // is read after that.
        CQtPdfDC pdf((dir / "scene.pdf").string(), 150, 100);
        ASSERT_TRUE(pdf.IsOk());
        DrawScene(pdf);
    }  // finished by the destructor
    const std::string svgText = ReadFile(dir / "scene.svg");
    EXPECT_NE(svgText.find("<svg"), std::string::npos);
    EXPECT_NE(svgText.find("viewBox=\"0 0 150 100\""), std::string::npos);
    EXPECT_NE(svgText.find("<image"), std::string::npos);  // the copied bitmap
    const std::string pdfText = ReadFile(dir / "scene.pdf");
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(pdfText.rfind("%PDF", 0), 0u);
    // One page of 150 x 100 units at 96 per inch: 112.5 x 75 points, whole points in the file.
    const std::size_t box = pdfText.find("/MediaBox [");
    ASSERT_NE(box, std::string::npos);
    // Numbers the extraction does not reach keep -1 and fail the checks below. The offset 11 is
    // the length of "/MediaBox [".
    double x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    std::istringstream(pdfText.substr(box + 11, 60)) >> x0 >> y0 >> x1 >> y1;
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(y0, 0);
    // 150 * 72 / 96 = 112.5, and the tolerance accepts rounding to either 112 or 113.
    EXPECT_NEAR(x1, 112.5, 0.5);
    EXPECT_NEAR(y1, 75, 0.5);
    std::filesystem::remove_all(dir);
}

TEST(QtVectorDC, SvgHatchesAreDrawnAsAreas)
{
    const auto path = std::filesystem::temp_directory_path() / "tintara_qt_hatch_test.svg";
    {
        CQtSvgDC svg(path.string(), 100, 100);
        ASSERT_TRUE(svg.IsOk());
        svg.SetBkMode(TRANSPARENT);
        // Without an outline, the colours searched for below can come only from the brushes and
        // the background.
        svg.SelectStockObject(NULL_PEN);
        // Three different components reveal a swapped channel order: red and blue exchanged would
        // be written as #563412.
        svg.SelectObject(CreateHatchBrush(HS_DIAGCROSS, RGB(0x12, 0x34, 0x56)));
        const POINT triangle[] = {{10, 10}, {90, 20}, {40, 90}};
        svg.Polygon(triangle, 3);
        // The triangle was drawn in transparent mode, so the background colour can enter the file
        // only through this rectangle.
        svg.SetBkMode(OPAQUE);
        svg.SetBkColor(RGB(0xAB, 0xCD, 0xEF));
        svg.FillRect(RECT{0, 0, 10, 10}, CreateHatchBrush(HS_HORIZONTAL, RGB(0x65, 0x43, 0x21)));
    }
    const std::string text = ReadFile(path);
    EXPECT_NE(text.find("fill=\"#123456\""), std::string::npos);
    EXPECT_NE(text.find("fill=\"#654321\""), std::string::npos);
    EXPECT_NE(text.find("fill=\"#abcdef\""), std::string::npos);  // the opaque gaps
    std::filesystem::remove(path);
}

TEST(QtVectorDC, UnwritablePathIsReported)
{
    CQtSvgDC svg("/nonexistent-dir/x/scene.svg", 10, 10);
    EXPECT_FALSE(svg.IsOk());
    // The scene also creates a memory context from the failed target and draws into it, so those
    // calls have to keep working without an output file.
    DrawScene(svg);  // harmless
    EXPECT_FALSE(svg.Finish());
    CQtPdfDC pdf("/nonexistent-dir/x/scene.pdf", 10, 10);
    EXPECT_FALSE(pdf.IsOk());
    DrawScene(pdf);
}

TEST(MetafileReplay, DrawsTheSamePixelsAsDirectCalls)
{
    CQtBitmapDC direct(150, 100);
    DrawScene(direct);

    CMetaFileDC recording(SIZE{150, 100});
    // The scene's memory context is destroyed before Play runs, so the bitmap copy has to be
    // replayed from what the recording holds.
    DrawScene(recording);
    CQtBitmapDC replayed(150, 100);
    recording.Play(replayed);

    EXPECT_EQ(Snapshot(replayed), Snapshot(direct));
    // An empty ink box has -(1 << 30) as its right edge. Without this check two blank pictures
    // would count as equal.
    EXPECT_NE(InkBox(direct).right, -(1 << 30));
}

TEST(MetafileReplay, BitBltFromARecordingMemoryContext)
{
    CMetaFileDC recording(SIZE{20, 20});
    std::unique_ptr<CDC> memory = recording.CreateCompatibleDC();
    memory->SelectObject(memory->CreateCompatibleBitmap(4, 4));
    memory->FillSolidRect(RECT{0, 0, 4, 4}, kRed);
    // Four pixels from 3 cover 3 to 6, so (6, 6) is the last one copied and (7, 7) must stay
    // white.
    recording.BitBlt(3, 3, 4, 4, memory.get(), 0, 0, SRCCOPY);

    CQtBitmapDC target(20, 20);
    recording.Play(target);
    EXPECT_EQ(target.GetPixel(3, 3), kRed);
    EXPECT_EQ(target.GetPixel(6, 6), kRed);
    EXPECT_EQ(target.GetPixel(7, 7), kWhite);

    // The Qt context copies from a recording memory context directly, too.
    CQtBitmapDC direct(20, 20);
    // The memory context is still alive here with its bitmap selected, so its pixels can be read
    // without replaying the recording.
    EXPECT_TRUE(direct.BitBlt(0, 0, 4, 4, memory.get(), 0, 0, SRCCOPY));
    EXPECT_EQ(direct.GetPixel(0, 0), kRed);
}

}  // namespace
