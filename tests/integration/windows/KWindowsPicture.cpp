/*
 * Fetches a window's pixels over an X connection opened and closed within the call; the sizes stay
 * 0 until an image has been obtained.
 */
#include "integration/windows/KWindowsPicture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace KWindowsPicture
{

std::vector<uint32_t> Read(unsigned long window, int32_t& width, int32_t& height)
{
    std::vector<uint32_t> pixels;
    width = height = 0;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return pixels;
    XWindowAttributes attributes{};
    // XGetImage on an unmapped window raises BadMatch, which Xlib's default handler answers by
    // ending the program, so viewability is checked first.
    if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable)
        if (XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                                      AllPlanes, ZPixmap))
        {
            width = attributes.width;
            height = attributes.height;
            pixels.resize(size_t(width) * size_t(height));
            // With width 300, x 5 and y 2 land at index 605; the mask drops any alpha byte.
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    pixels[size_t(y) * size_t(width) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
            XDestroyImage(image);
        }
    XCloseDisplay(display);
    return pixels;
}

}  // namespace KWindowsPicture
