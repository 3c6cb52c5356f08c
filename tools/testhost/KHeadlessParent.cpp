/*
 * Gives a hosted editor a parent made of a record of function pointers instead of a real window.
 * Calls come in through static functions that recover the object from the record and note
 * pictures, rounds and calling threads. Queries go out through pointers in the same record, which
 * start null; until they are set, the queries return empty results.
 */
#include "testhost/KHeadlessParent.h"

#include <algorithm>
#include <cstring>

namespace KTestHost
{

// The record stores this object's address, so the object must stay where it is while the record is
// in use.
HeadlessParent::HeadlessParent()
    : rec{{{{kHeadlessParentMagic, kHeadlessParentVersion, this, &HeadlessParent::Present}, nullptr, nullptr},
           nullptr,
           nullptr,
           nullptr,
           nullptr},
          nullptr,
          this}
{
}

void HeadlessParent::ModalRound(KHeadlessParentRecord* parent, void* context)
{
    if (parent == nullptr || context == nullptr || parent->host != context)
        return;
    HeadlessParent* self = static_cast<HeadlessParent*>(context);
    // A call made from within a running round is only counted: a round that triggers one more call
    // leaves rounds up by 1 and nested up by 1.
    if (self->inRound)
    {
        ++self->nested;
        return;
    }
    ++self->rounds;
    self->roundThreads.insert(std::this_thread::get_id());
    if (!self->modalRound)
        return;
    self->inRound = true;
    // A copy: the round may set another, and may close the editor (the record stays: it is ours).
    const std::function<void()> round = self->modalRound;
    round();
    self->inRound = false;
}

std::vector<HeadlessWindow> HeadlessParent::windows() const
{
    std::vector<HeadlessWindow> out;
    if (rec.base.windows == nullptr)
        return out;
    // The list may grow between the count and the copy (it does not here: one thread asks).
    std::vector<::KHeadlessWindowInfo> infos(
        static_cast<size_t>(std::max(rec.base.windows(rec.base.windowsContext, nullptr, 0), 0)));
    const int32_t count = rec.base.windows(rec.base.windowsContext, infos.data(), static_cast<int32_t>(infos.size()));
    // Keeps the smaller of the two counts: with room for 3, a reply of 5 keeps 3 and a reply of -1
    // keeps none.
    infos.resize(std::min(infos.size(), static_cast<size_t>(std::max(count, 0))));
    for (const ::KHeadlessWindowInfo& info : infos)
    {
        HeadlessWindow window;
        window.id = info.id;
        // strnlen stops at the array's end, so a name that fills it without a terminator is still
        // read within bounds.
        window.name.assign(info.name, strnlen(info.name, sizeof info.name));
        window.caption.assign(info.caption, strnlen(info.caption, sizeof info.caption));
        window.width = info.width;
        window.height = info.height;
        out.push_back(std::move(window));
    }
    return out;
}

HeadlessPicture HeadlessParent::windowPicture(int32_t id) const
{
    HeadlessPicture picture;
    if (rec.base.windowPicture == nullptr)
        return picture;
    int32_t width = 0, height = 0;
    // The first call passes no buffer and only asks for the size. The 16384 limit keeps the pixel
    // count, at most 268435456, within int32_t for the second call.
    if (rec.base.windowPicture(rec.base.windowsContext, id, nullptr, 0, &width, &height) == 0 || width <= 0 ||
        height <= 0 || width > 16384 || height > 16384)
        return picture;
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    int32_t w = 0, h = 0;
    // The size must match the first answer, because the buffer was allocated for it.
    if (rec.base.windowPicture(rec.base.windowsContext, id, pixels.data(), static_cast<int32_t>(pixels.size()), &w,
                               &h) != 1 ||
        w != width || h != height)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels = std::move(pixels);
    return picture;
}

void HeadlessParent::Present(KHeadlessParentRecord* parent, const uint32_t* pixels, int32_t width, int32_t height,
                             int32_t strideBytes)
{
    if (parent == nullptr || parent->magic != kHeadlessParentMagic || parent->host == nullptr)
        return;
    HeadlessParent* self = static_cast<HeadlessParent*>(parent->host);
    // A picture the host cannot read safely is ignored rather than copied.
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 16384 || height > 16384 || strideBytes < width * 4)
        return;
    self->picture.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    // Row by row, so that padding is dropped: with width 100 and stride 512, row 2 is read from
    // byte 1024 and stored from pixel 200.
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(self->picture.data() + static_cast<size_t>(y) * width,
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * strideBytes,
                    static_cast<size_t>(width) * 4);
    // Reached only by accepted pictures, so rejected ones change neither the counter nor the last
    // picture.
    self->threads.insert(std::this_thread::get_id());
    self->w = width;
    self->h = height;
    ++self->presents;
}

}  // namespace KTestHost
