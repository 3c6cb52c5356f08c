// KResourcePack: a named collection of binary resources held as one block: a
// small XML table naming each resource and where its bytes lie, followed by
// the data. KResource is one entry, read through its own memory stream (and
// its zlib stream when the bytes are compressed).
//
// Layout (integers 32-bit little-endian):
//   0   first word, ignored
//   4   T, the table's byte length
//   8   D, the data block's byte length
//   12  the table: an XML document, plain or zlib-compressed
//   12+T the data block
//
// A pack is outside data: every length and offset is checked before use, and
// a pack that does not fit its block is refused with a KException.
// A pack has no lock: it is loaded once and afterwards only read.
#pragma once

#include <cstdint>

#include "core/KMemory.h"
#include "core/KObjectList.h"
#include "core/KString.h"
#include "io/KMemoryStream.h"
#include "io/KXMLItem.h"
#include "io/KZLibStream.h"

class KStream;

class KResource : public KObject
{
public:
    KResource() = default;
    ~KResource() override;
    KResource(const KResource&) = delete;
    KResource& operator=(const KResource&) = delete;

    KString GetName() const { return name; }
    bool IsCompressed() const { return compressed != 0; }
    // The table element the entry came from (owned by the pack's table).
    KXMLItem* GetElement() const { return element; }
    // The byte count of the stored (possibly compressed) bytes.
    int32_t GetStoredSize() const { return storedSize; }

    // The entry's memory stream, rewound; raises "Attempt to attach compressed
    // resource using memory-stream." (code 0) for a compressed resource.
    KMemoryStream& GetMemoryStream();
    // The memory stream over the stored bytes, whatever the compression (not rewound).
    KMemoryStream& GetStoredStream() { return memoryStream; }
    // The entry's zlib stream, not started; readers of a compressed resource
    // start it for inflating over GetStoredStream().
    KZLibStream& GetZlibStream() { return zlibStream; }

    // A stream that gives the resource's bytes from the start: the rewound
    // memory stream, or the zlib stream started for inflating over it. The
    // inflated size is limited (KXMLItem::MaxInflatedSize). Every reader of a
    // resource shares this stream: read it to the end before asking again.
    KStream& OpenStream(int32_t quality = 100);
    // The whole (inflated) content as a fresh buffer.
    KByteBufferRef ReadAll();

private:
    friend class KResourcePack;

    KString name;
    KMemoryStream memoryStream;
    KZLibStream zlibStream;
    uint8_t compressed = 0;
    int32_t storedSize = 0;
    KXMLItem* element = nullptr;
};

class KResourcePack : public KObject
{
public:
    // The first word that Save writes.
    static constexpr uint32_t HeaderWord = 0;
    // The name of the table's root element when a pack is written here.
    static constexpr const char* TableRootName = "solution";

    KResourcePack() = default;
    ~KResourcePack() override;
    KResourcePack(const KResourcePack&) = delete;
    KResourcePack& operator=(const KResourcePack&) = delete;

    // Loads a pack whose bytes stand in the memory stream's storage at its
    // position, without copying: the storage must stay valid and unchanged as
    // long as the pack lives. The source is left after the table.
    void LoadFromMemory(KMemoryStream& source);
    // The same over a block of memory (the embedded packs).
    void LoadFromMemory(const void* data, int32_t size);
    // Loads a pack from any readable stream, copying the data block.
    void Load(KStream& source);
    // Opens the file for reading and calls Load.
    void LoadFile(const KString& path);
    // Writes the pack in the layout above; the table goes compressed (KResourcePackWriter.cpp).
    void Save(KStream& stream) const;

    // The entry of that name (case-insensitive, the first in table order), its
    // memory stream rewound. Raises "Cannot find requested resource ({0})."
    // (code 0) with the name.
    KResource* GetResource(const KString& name);
    // The same lookup; null when there is no such entry (the stream is rewound as well).
    KResource* FindResource(const KString& name);
    // Whether an entry of that name exists (case-insensitive); false for an empty pack.
    bool HasResource(const KString& name) const;

    // Builds the entries from the table and the data block (called by the loaders).
    void BuildIndex();
    // Deletes every entry, empties the table (children, text, attributes) and
    // drops the data block. Cannot fail.
    void Clear() noexcept;

    bool IsEmpty() const { return resources.IsEmpty(); }
    int32_t GetResourceCount() const { return resources.Count(); }
    KResource* GetResourceAt(int32_t index) const { return resources[index]; }
    KXMLItem& GetTable() { return table; }
    const KXMLItem& GetTable() const { return table; }
    const uint8_t* GetData() const { return data; }
    int32_t GetDataSize() const { return dataSize; }
    bool OwnsData() const { return !ownedData.IsNull(); }

    // Takes a table and an owned data block as they stand and builds the
    // index (the pack writer's way in).
    void Assign(const KXMLItem& newTable, const KByteBufferRef& newData);

private:
    // Reads the three header words; a short read raises.
    static void ReadHeader(KStream& source, int32_t& tableSize, int32_t& dataSize);
    void ParseTable(const void* bytes, int32_t size);

    KXMLItem table;
    KOwnedList<KResource> resources;
    const uint8_t* data = nullptr;
    int32_t dataSize = 0;
    KByteBufferRef ownedData;  // null when the block belongs to the caller
};

// The message of a pack that does not fit its block, for tests: "Resource
// pack is damaged: {0}." (code 256).
[[noreturn]] void KRaiseDamagedResourcePack(const char* what);
