#pragma once
// The textured part of the built-in style: one element per control family below the definition's
// root, naming texture images that are painted here in code (a calm light theme: soft grey
// frames and gradients, accents tinted toward main colour 0 so that they follow the user's choice).
#include <string>
#include <vector>

#include "KStyleCanvas.h"

class KXMLItem;

namespace KStyleGen
{

struct TextureImage
{
    std::string id;  // the resource id, also the file name without ".tga"
    Canvas image;
};

// Adds the texture elements to the definition's root and returns the images they name, each once,
// in a fixed order.
std::vector<TextureImage> WriteTextures(KXMLItem& root);

}  // namespace KStyleGen
