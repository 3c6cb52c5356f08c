// KResourcePackWriter: assembles a resource pack from named byte blocks and
// writes it in the layout that KResourcePack reads (KResourcePack::Save lives
// with it). The build-time packer and the styles that save their resources use it.
#pragma once

#include <cstdint>

#include "core/KMemory.h"
#include "core/KString.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"

class KResourcePack;
class KStream;

class KResourcePackWriter
{
public:
    KResourcePackWriter();
    KResourcePackWriter(const KResourcePackWriter&) = delete;
    KResourcePackWriter& operator=(const KResourcePackWriter&) = delete;

    // Appends the bytes as a resource of that name; compressed, they are
    // stored deflated (quality 100) and the entry says so. Returns the entry's
    // table element (for further attributes such as "filename"). Raises
    // "Resource pack is damaged: ..." when the data block would pass 2 GiB.
    KXMLItem* Add(const KString& id, const void* bytes, int32_t size, bool compressed);
    // The whole content of a file.
    KXMLItem* AddFile(const KString& id, const KString& path, bool compressed);

    // The table (root "solution", child "resources"), for elements that are
    // not resources (readers ignore them).
    KXMLItem& GetTable() { return table; }
    KXMLItem& GetResourceList() { return *list; }
    int32_t GetResourceCount() const;
    int32_t GetDataSize() const { return data.Size(); }

    // Writes the pack: words 0, T, D, the compressed table, the data block.
    void Save(KStream& stream) const;
    // The pack's bytes.
    KByteBufferRef SaveToBuffer() const;
    // Puts a copy of table and data into a pack (owned data, index built).
    void Build(KResourcePack& pack) const;

    // The layout writer shared with KResourcePack::Save.
    static void WritePack(KStream& stream, const KXMLItem& table, const void* data, int32_t dataSize);

private:
    KXMLItem table;
    KXMLItem* list;
    KMemoryStream data;
};
