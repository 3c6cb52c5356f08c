#pragma once
// KCursor: a cursor image that styles hold, with its hot spot and alpha threshold. The window
// system hangs the system cursor it made from it on the cursor's attachments, so one KCursor
// makes one system cursor however often it is shown.
#include <cstdint>

#include "core/KHashSlotTable.h"
#include "core/KObject.h"
#include "platform/window/KWinSystem.h"

class KBitmap;

// The four characters in memory order read as one 32-bit key.
constexpr int32_t KWindowTag(char a, char b, char c, char d)
{
    return static_cast<int32_t>(uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
                                uint32_t(uint8_t(d)) << 24);
}

// The system cursor made from a KCursor; destroyed with it.
class KWin32Cursor : public KObject
{
public:
    // Raises KException "Could not create system cursor." when the layer cannot make one.
    KWin32Cursor(KWin::System& layer, const KBitmap& image, int32_t hotX, int32_t hotY, uint8_t alphaThreshold);
    ~KWin32Cursor() override;
    KWin32Cursor(const KWin32Cursor&) = delete;
    KWin32Cursor& operator=(const KWin32Cursor&) = delete;

    KWin::CursorHandle GetHandle() const { return handle; }

private:
    KWin::System& layer;
    KWin::CursorHandle handle = 0;
};

class KCursor : public KObject
{
public:
    static constexpr int32_t SystemCursorTag = KWindowTag('W', '3', 'C', 'D');

    // No image yet and every attachment free; the style's loader gives the rest through Load.
    KCursor() = default;
    // Takes the image (may be null; owned).
    KCursor(KBitmap* image, int16_t hotX, int16_t hotY, uint8_t alphaThreshold);
    // Frees the attachments (the system cursor with them), then the image.
    ~KCursor() override;
    KCursor(const KCursor&) = delete;
    KCursor& operator=(const KCursor&) = delete;

    const KBitmap* GetImage() const { return image; }
    int16_t GetHotX() const { return hotX; }
    int16_t GetHotY() const { return hotY; }
    uint8_t GetAlphaThreshold() const { return alphaThreshold; }
    KHashSlotTable8& GetAttachments() { return attachments; }

    // [user-interface] Takes the new image (owned; the old one is deleted) with its hot spot and
    // threshold. The attachments go too: a system cursor made from the old picture would
    // otherwise stay shown.
    void Load(KBitmap* image, int16_t hotX, int16_t hotY, uint8_t alphaThreshold);

    // Every used attachment entry is freed (owned objects deleted).
    void ReleaseAttachments() noexcept { attachments.Clear(); }

private:
    KBitmap* image = nullptr;
    int16_t hotX = 0;
    int16_t hotY = 0;
    uint8_t alphaThreshold = 0;
    KHashSlotTable8 attachments;
};
