/*
 * Equalizer point pictures are drawn and written to disk, one file per band number.
 * WritePointImages has DrawPointImage paint a picture, encodes it as TGA and raises an exception
 * at the first file that fails, which leaves the earlier files in place. A preview folder that is
 * not empty also receives each picture as PNG.
 */
#include "KStylePointImages.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "core/KException.h"
#include "graphics/KBitmap.h"

namespace KStyleGen
{

Canvas DrawPointImage(int32_t /*band*/)
{
    Canvas canvas(PointImageSize, PointImageSize);
    // The size of 15 gives 7.5, the middle of pixel 7, so the disc is symmetric; its radius of 7
    // leaves half a pixel free at the border.
    const double c = PointImageSize / 2.0;
    const Point centre{c, c};
    // A saturated body whose hue the band colour replaces, a darker rim and a light spot up left.
    canvas.Paint(Disc(centre, c - 0.5), Rgba{200, 64, 64, 235});
    // The rim must follow the body, which would otherwise cover it.
    canvas.Paint(Ring(centre, c - 1.25, 1.5), Rgba{110, 28, 28, 255});
    canvas.Paint(Disc(Point{c - 2.0, c - 2.0}, 1.6), Rgba{240, 170, 170, 220});
    return canvas;
}

void WritePointImages(const std::filesystem::path& folder, const std::filesystem::path& preview)
{
    for (int32_t n = 1; n <= PointImageCount; ++n)
    {
        const std::string name = "eqeqpoint" + std::to_string(n);
        const Canvas image = DrawPointImage(n);
        const std::vector<uint8_t> bytes = image.EncodeTGA();
        std::ofstream out(folder / (name + ".tga"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out.good())
            KRaise(KString::FromUTF8("Cannot write " + name + ".tga"));
        if (!preview.empty())
        {
            const std::vector<uint32_t> words = image.Words();
            KBitmap bitmap(image.Width(), image.Height());
            std::copy(words.begin(), words.end(), bitmap.GetPixels());
            bitmap.SavePNGFile(KString((preview / (name + ".png")).string().c_str()));
        }
    }
}

}  // namespace KStyleGen
