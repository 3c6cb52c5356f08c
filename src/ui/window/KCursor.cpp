/*
 * Builds a system cursor from a bitmap's pixels and manages the picture it came from. Attachments
 * are released before the image is replaced or deleted, so a cursor made from the old picture goes
 * first.
 */
#include "ui/window/KCursor.h"

#include "core/KException.h"
#include "graphics/KBitmap.h"

KWin32Cursor::KWin32Cursor(KWin::System& system, const KBitmap& image, int32_t hotX, int32_t hotY,
                           uint8_t alphaThreshold)
    : layer(system)
{
    if (!image.IsEmpty() && !image.IsIndexed() && image.GetPixels() != nullptr)
        handle = layer.CreateCursor(image.GetPixels(), image.GetWidth(), image.GetHeight(), hotX, hotY, alphaThreshold);
    // Covers unusable images as well as a failed creation. Throwing here skips the destructor, so
    // DestroyCursor is not called with 0.
    if (handle == 0)
        throw KException(KString("Could not create system cursor."), 0);
}

KWin32Cursor::~KWin32Cursor() { layer.DestroyCursor(handle); }

KCursor::KCursor(KBitmap* cursorImage, int16_t x, int16_t y, uint8_t threshold)
    : image(cursorImage), hotX(x), hotY(y), alphaThreshold(threshold)
{
}

KCursor::~KCursor()
{
    ReleaseAttachments();
    delete image;
}

void KCursor::Load(KBitmap* cursorImage, int16_t x, int16_t y, uint8_t threshold)
{
    ReleaseAttachments();
    // Loading the current image again keeps it and changes just the hot spot and threshold.
    if (image != cursorImage)
        delete image;
    image = cursorImage;
    hotX = x;
    hotY = y;
    alphaThreshold = threshold;
}
