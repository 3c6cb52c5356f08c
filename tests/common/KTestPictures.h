// Reviewed pictures: a bitmap compared pixel for pixel with a PNG file under tests/fixtures/.
// KORVANTA_RECORD_FIXTURES=1 writes the files afresh instead (look at every one before
// committing it).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/KString.h"
#include "graphics/KBitmap.h"

namespace KTestPictures
{

// The fixture "<folder>/<name>.png".
inline std::string FixturePath(const std::string& folder, const std::string& name)
{
    return std::string(KORVANTA_FIXTURES) + "/" + folder + "/" + name + ".png";
}

inline bool Recording()
{
    const char* record = std::getenv("KORVANTA_RECORD_FIXTURES");
    return record != nullptr && std::string(record) == "1";
}

// Fails at the first pixel that differs (or when the sizes differ).
inline void Check(KBitmap& picture, const std::string& folder, const std::string& name)
{
    const std::string path = FixturePath(folder, name);
    if (Recording())
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        picture.SavePNGFile(KString(path.c_str()));
        return;
    }
    ASSERT_TRUE(std::filesystem::exists(path)) << path << " (record it with KORVANTA_RECORD_FIXTURES=1)";
    KBitmap stored;
    stored.LoadPNGFile(KString(path.c_str()));
    ASSERT_FALSE(stored.IsIndexed()) << name;
    ASSERT_EQ(stored.GetWidth(), picture.GetWidth()) << name;
    ASSERT_EQ(stored.GetHeight(), picture.GetHeight()) << name;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x)
            ASSERT_EQ(stored.At(x, y), picture.At(x, y)) << name << " (" << x << ", " << y << ")";
}

}  // namespace KTestPictures
