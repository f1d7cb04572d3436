// PNG files of the command's pictures, byte for byte as Qt's own writer (QImage::save,
// through libpng) writes an opaque 32-bit picture at a quality from 0 to 100, with the
// rows filtered on several threads while one zlib stream takes them:
// - the same chunks: IHDR (8-bit RGB), pHYs of the image's resolution, IDAT chunks of
//   8 KiB (libpng's compression buffer) and IEND;
// - each row's filter as libpng picks it: of None, Sub, Up, Average and Paeth, the one
//   whose bytes, read as signed numbers, have the least sum of absolute values (the first
//   of them on a tie);
// - one zlib stream with libpng's settings (the level Qt takes from the quality, a 32 KiB
//   window, memory level 8, the filtered strategy), fed one row at a time and finished
//   after the last.
#pragma once

class QImage;
class QIODevice;

namespace tintara::cli {

// Writes image to device as PNG; false when the device fails. Pictures that are not
// opaque 32-bit RGB, carry texts, an offset or a colour space, or whose rows hold at
// most 16 KiB (where libpng narrows the zlib window) go through QImage::save.
bool WritePng(const QImage& image, int quality, QIODevice& device);

}  // namespace tintara::cli
