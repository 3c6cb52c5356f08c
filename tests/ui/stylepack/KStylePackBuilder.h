// Hand-made style packs for the style tests: a complete definition (sizes, fonts by the family
// DejaVu Sans, colours) with the fourteen cursors as tiny TGA images, which each test then bends
// to the case it shows.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/KBitmap.h"
#include "io/KMemoryStream.h"
#include "io/KResourcePack.h"
#include "io/KResourcePackWriter.h"
#include "io/KXMLItem.h"
#include "plugin/KEnumValues.h"
#include "ui/window/style/KPlainStyle.h"
#include "ui/window/style/KStyleNames.h"

namespace KStylePackBuilder
{

// An uncompressed 32-bit top-down TGA of one colour (bytes blue, green, red, alpha).
inline std::vector<uint8_t> Tga(int width, int height, uint32_t bgra)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;
    bytes[12] = uint8_t(width);
    bytes[13] = uint8_t(width >> 8);
    bytes[14] = uint8_t(height);
    bytes[15] = uint8_t(height >> 8);
    bytes[16] = 32;
    bytes[17] = 0x28;
    for (int i = 0; i < width * height; ++i)
        for (int b = 0; b < 4; ++b)
            bytes.push_back(uint8_t(bgra >> (8 * b)));
    return bytes;
}

// A PNG of one colour word, written by the bitmap's own encoder.
inline std::vector<uint8_t> Png(int width, int height, uint32_t color)
{
    KBitmap bitmap;
    bitmap.Create(width, height);
    bitmap.Fill(color);
    KMemoryStream stream;
    bitmap.SavePNG(stream);
    const KByteBufferRef buffer = stream.GetBuffer();
    return std::vector<uint8_t>(buffer.Data(), buffer.Data() + stream.GetSize());
}

inline KString Text(const std::string& text) { return KString::FromUTF8(text.c_str()); }

class Definition
{
public:
    Definition()
    {
        KXMLItem& root = Root();
        root.SetAttribute(Text("iconcolor"), Text("102030"));
        root.AddSubItem(Text("defaultcontrolsizes"));
        root.AddSubItem(Text("minimalcontrolsizes"));
        KXMLItem* fonts = root.AddSubItem(Text("fonts"));
        for (int i = 0; i < KStdFontCount - 1; ++i)
        {
            KXMLItem* font = fonts->AddSubItem(Text(KEnumNames<KStdFont>::Names[i]));
            font->AddSubItem(Text("face"))->SetAttribute(Text("name"), Text("DejaVu Sans"));
        }
        KXMLItem* colors = root.AddSubItem(Text("colors"));
        for (int i = 0; i < KStdColorCount; ++i)
            colors->SetAttribute(Text(KEnumNames<KStdColor>::Names[i]), Text("0A0B0C0D"));
        for (int i = 0; i < KStdCursorCount; ++i)
            AddResource("cursor" + std::string(KEnumNames<KStdCursor>::Names[i]), Tga(2, 2, 0xFF112233u));
    }

    KXMLItem& Root() { return writer.GetTable(); }
    // Root attributes from name and value pairs.
    Definition& Set(std::initializer_list<std::pair<const char*, const char*>> attributes)
    {
        for (const auto& [name, value] : attributes)
            Root().SetAttribute(Text(name), Text(value));
        return *this;
    }
    KXMLItem& Child(const std::string& name) { return *Root().ObtainSubItem(Text(name)); }
    KXMLItem& Font(const std::string& name) { return *Child("fonts").ObtainSubItem(Text(name)); }

    KXMLItem* AddResource(const std::string& id, const std::vector<uint8_t>& bytes, bool compressed = false)
    {
        return writer.Add(Text(id), bytes.data(), int32_t(bytes.size()), compressed);
    }
    // Drops a resource entry of the table (the bytes stay in the block, unnamed).
    void RemoveResource(const std::string& id)
    {
        KXMLItem& list = writer.GetResourceList();
        for (int i = 0; i < list.GetSubItemCount(); ++i)
        {
            KXMLItem* entry = list.GetSubItemAt(i);
            if (entry->GetAttributeOrDefault(Text("id"), KString()) == Text(id) ||
                entry->GetAttributeOrDefault(Text("name"), KString()) == Text(id))
            {
                list.DeleteSubItem(entry);
                return;
            }
        }
    }

    // A pack of its own for a style to take over.
    KResourcePack* Pack() const
    {
        auto pack = std::make_unique<KResourcePack>();
        writer.Build(*pack);
        return pack.release();
    }
    std::vector<uint8_t> Bytes() const
    {
        const KByteBufferRef buffer = writer.SaveToBuffer();
        return std::vector<uint8_t>(buffer.Data(), buffer.Data() + buffer.Size());
    }

private:
    KResourcePackWriter writer;
};

// The plain style with the base reader within reach, so that its failures are seen instead of
// the plain style's fallback.
class ReaderStyle : public KPlainStyle
{
public:
    void ReadDefinition(KWindows* windows) override { KBaseStyle::ReadDefinition(windows); }
    void ReadBase() { ReadDefinition(nullptr); }
    void Use(const Definition& definition) { SetResources(definition.Pack()); }
    KXMLItem& Table() { return GetResources()->GetTable(); }
};

inline void LoadBytes(KStyle& style, const std::vector<uint8_t>& bytes)
{
    KMemoryStream stream;
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.Seek(0, KStream::FromStart);
    style.LoadResource(stream);
}

}  // namespace KStylePackBuilder
