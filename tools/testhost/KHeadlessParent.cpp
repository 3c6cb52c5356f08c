#include "testhost/KHeadlessParent.h"

#include <cstring>

namespace KTestHost
{

HeadlessParent::HeadlessParent()
    : rec{{kHeadlessParentMagic, kHeadlessParentVersion, this, &HeadlessParent::Present}, nullptr, nullptr}
{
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
    for (int32_t y = 0; y < height; ++y)
        std::memcpy(self->picture.data() + static_cast<size_t>(y) * width,
                    reinterpret_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * strideBytes,
                    static_cast<size_t>(width) * 4);
    self->threads.insert(std::this_thread::get_id());
    self->w = width;
    self->h = height;
    ++self->presents;
}

}  // namespace KTestHost
