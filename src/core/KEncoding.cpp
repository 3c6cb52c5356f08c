/*
 * Converts text to bytes and back for ASCII, UTF-8, little-endian UTF-16 and the table-driven code
 * pages. Block calls collect their output in a std::string or std::u16string, or write straight
 * into a new buffer, while line reading pulls single bytes from a ByteSource and EncodeTo pushes
 * encoded characters into a ByteSink. The line rule lives in one collector, so the codecs differ
 * just in how they turn bytes into units. The codecs are static objects shared by threads. Their
 * mutable state is the lookup indexes, which are built on first use under a lock and published
 * through an atomic flag.
 */
#include "core/KEncoding.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/KChar.h"
#include "core/KException.h"

namespace
{

// Reads the characters of a string the way every codec sees them: literal
// bytes sign-extended, heap units as they are.
class CharReader
{
public:
    // Copies the string's pointers and length but not its characters, so the string must outlive
    // the reader and stay unchanged while it is in use.
    explicit CharReader(const KString& text)
        : literal_(text.LiteralText()), units_(text.Units()), length_(text.Length())
    {
    }
    int Length() const { return length_; }
    char16_t operator[](int i) const
    {
        // The detour through int8_t and int16_t makes the sign extension independent of whether
        // char is signed: byte 0x41 stays 0x0041, byte 0xE9 becomes 0xFFE9.
        return literal_ ? static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(literal_[i]))) : units_[i];
    }

private:
    // Decides the storage form: when it is non-null the characters are read from here, otherwise
    // from units_.
    const char* literal_;
    const char16_t* units_;
    int length_;
};

KString MakeText(const std::u16string& units)
{
    if (units.empty())
        return KString();
    return KString::FromUTF16(units.data(), static_cast<int>(units.size()));
}

KByteBufferRef MakeBuffer(const std::string& bytes, bool terminator)
{
    // The terminator is one byte, which suits the byte-oriented codecs; UTF-16 needs a two-byte
    // zero and allocates its buffer itself.
    int32_t size = static_cast<int32_t>(bytes.size()) + (terminator ? 1 : 0);
    KByteBufferRef r = KByteBufferRef::Allocate(size);
    if (!bytes.empty())
        std::memcpy(r.Data(), bytes.data(), bytes.size());
    return r;  // Allocate zero-fills, so the terminator is already there
}

bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }
bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// ---------------------------------------------------------------- UTF-8 decoding

// The decoder between bytes: how many continuation bytes are still expected.
struct UTF8State
{
    // Payload bits gathered so far; each continuation byte shifts them left by 6 and adds its own
    // 6 bits.
    uint32_t value = 0;
    int remaining = 0;
    // Total bytes announced by the lead byte. It stays fixed while remaining counts down, because
    // EmitUTF8Value needs it to recognise an overlong form.
    int length = 0;
};

// Turns a completed value into 0, 1 or 2 units. Overlong forms, encoded
// surrogates and values beyond U+10FFFF become one U+FFFD, so that no
// character (a '/' or '.', say) can arrive in a disguised form.
int EmitUTF8Value(uint32_t v, int length, char16_t out[2])
{
    // Smallest value that needs a sequence of the given length, indexed by that length (2..4
    // here). The bytes C0 AF give value 0x2F with length 2; 0x2F is below 0x80, so the result is
    // U+FFFD instead of a slash.
    static constexpr uint32_t minimum[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (v < minimum[length] || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF)
    {
        out[0] = 0xFFFD;
        return 1;
    }
    // U+FEFF is the byte-order mark and yields no unit, wherever in the data it stands. This is
    // how a mark at the start of UTF-8 data disappears without a ReadHeader of its own.
    if (v == 0xFEFF)
        return 0;
    if (v > 0xFFFF)
    {
        // Splits the value into a surrogate pair. For U+1F600 the rest is 0xF600: its upper ten
        // bits 0x3D give 0xD83D, its lower ten bits 0x200 give 0xDE00.
        v -= 0x10000;
        out[0] = static_cast<char16_t>(0xD800 + (v >> 10));
        out[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
        return 2;
    }
    out[0] = static_cast<char16_t>(v);
    return 1;
}

// Feeds one byte; returns the number of units it completes (0..2).
int FeedUTF8(UTF8State& s, uint8_t b, char16_t out[2])
{
    // Inside a sequence the byte has to be a continuation (binary 10xxxxxx). E2 82 AC runs 0x02,
    // 0x82, 0x20AC, and the unit comes out with the third byte; the first two calls return 0.
    if (s.remaining > 0)
    {
        if ((b & 0xC0) == 0x80)
        {
            s.value = (s.value << 6) | (b & 0x3Fu);
            if (--s.remaining > 0)
                return 0;
            return EmitUTF8Value(s.value, s.length, out);
        }
        // A broken sequence: the offending byte is consumed with it.
        s.remaining = 0;
        out[0] = 1;
        return 1;
    }
    if (b < 0x80)
    {
        out[0] = b;
        return 1;
    }
    // The lead byte's high bits give the length and its low bits the first payload. Leads that can
    // only start an overlong or too large value, such as C0 or F7, are accepted here and rejected
    // by EmitUTF8Value once the sequence is complete.
    if ((b & 0xE0) == 0xC0)
    {
        s.value = b & 0x1Fu;
        s.remaining = 1;
        s.length = 2;
    }
    else if ((b & 0xF0) == 0xE0)
    {
        s.value = b & 0x0Fu;
        s.remaining = 2;
        s.length = 3;
    }
    else if ((b & 0xF8) == 0xF0)
    {
        s.value = b & 0x07u;
        s.remaining = 3;
        s.length = 4;
    }
    // Anything else where a lead byte belongs (stray continuation, F8..FF) is skipped.
    return 0;
}

// ---------------------------------------------------------------- UTF-8 encoding

template <class Out>
void EncodeUTF8(const KString& text, Out&& put)
{
    // Calls put once per character with its complete 1 to 4 bytes, so a sink can keep the bytes of
    // one character together. Half a surrogate pair without its partner has no UTF-8 form and is
    // left out.
    CharReader r(text);
    int n = r.Length();
    for (int i = 0; i < n; ++i)
    {
        uint32_t c = r[i];
        if (IsHighSurrogate(static_cast<char16_t>(c)))
        {
            if (i + 1 < n && IsLowSurrogate(r[i + 1]))
            {
                // Joins the pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which is
                // written below as F0 9F 98 80. The extra ++i keeps the low half from being
                // visited again.
                c = 0x10000 + ((c - 0xD800) << 10) + (r[i + 1] - 0xDC00u);
                ++i;
            }
            else
                continue;
        }
        else if (IsLowSurrogate(static_cast<char16_t>(c)))
            continue;

        uint8_t bytes[4];
        int count;
        if (c < 0x80)
        {
            bytes[0] = static_cast<uint8_t>(c);
            count = 1;
        }
        else if (c < 0x800)
        {
            bytes[0] = static_cast<uint8_t>(0xC0 | (c >> 6));
            bytes[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            count = 2;
        }
        else if (c < 0x10000)
        {
            bytes[0] = static_cast<uint8_t>(0xE0 | (c >> 12));
            bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            count = 3;
        }
        else
        {
            bytes[0] = static_cast<uint8_t>(0xF0 | (c >> 18));
            bytes[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
            bytes[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
            bytes[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
            count = 4;
        }
        put(bytes, count);
    }
}

// ---------------------------------------------------------------- the line rule

// Collects one line from characters handed in by the codec: 0 and 10 end it,
// 13 is dropped. Characters go to the output in chunks of 64.
class LineCollector
{
public:
    // Empties the caller's string at once, so a call that finds no data still leaves an empty line
    // behind. The string is held by reference and must outlive the collector.
    explicit LineCollector(KString& line) : line_(line) { line_.Clear(); }

    // False when the character ended the line.
    bool Add(char16_t c)
    {
        if (c == 0 || c == 10)
            return false;
        // A dropped 13 does not set any_, so data that ends after nothing but a 13 does not count
        // as a line.
        if (c == 13)
            return true;
        // The flush happens when the 65th character arrives, not when the 64th is stored; the last
        // chunk, full or partial, is therefore written by Ended or DataEnded.
        if (count_ == Chunk)
            FlushChunk();
        chunk_[count_++] = c;
        any_ = true;
        return true;
    }
    // The line ended at a terminator: always a line.
    bool Ended()
    {
        FlushChunk();
        return true;
    }
    // The data ended: a line only when something was collected.
    bool DataEnded()
    {
        FlushChunk();
        return any_;
    }

private:
    enum
    {
        Chunk = 64
    };
    void FlushChunk()
    {
        if (count_ > 0)
            line_.Append(chunk_, count_);
        count_ = 0;
    }

    KString& line_;
    char16_t chunk_[Chunk];
    int count_ = 0;
    // Kept apart from count_, which goes back to 0 with each flush and so cannot tell whether the
    // line had characters.
    bool any_ = false;
};

// Line reader for codecs that map each byte to one character on its own.
template <class Map>
bool DecodeByteLine(KEncoding::ByteSource& source, KString& line, Map&& map)
{
    // The map must be free of state between bytes, because each byte is turned into a unit by
    // itself. Reading stops right after the terminator, and bytes already buffered behind it stay
    // in the source for the next line.
    LineCollector collector(line);
    uint8_t b;
    while (source.NextByte(b))
        if (!collector.Add(map(b)))
            return collector.Ended();
    return collector.DataEnded();
}

// ---------------------------------------------------------------- FindCodec name index

// One entry per name and alias of every code page, kept in 32 buckets by
// the case-insensitive string hash.
struct NameEntry
{
    const char* name;
    const KEncoding::TableCodec* codec;
};

struct NameIndex
{
    // Seven is the size of a page's names array, so there is room even if no slot is null.
    NameEntry entries[KEncoding::CodePageCount * 7] = {};
    // One more than the buckets: bucket b occupies entries bucketStart[b] up to but not including
    // bucketStart[b + 1], and the extra element closes the last bucket.
    int bucketStart[33] = {};
    std::atomic<bool> built{false};
    KLock lock;
};

// Constant initialisation makes the index and the codecs below usable from the static initialisers
// of other source files, whatever order those run in.
constinit NameIndex gNameIndex;

// 'A'-'Z' folded; nothing else (the codec names are ASCII).
bool EqualsNoCase(const KString& a, const char* b)
{
    int n = a.Length();
    if (static_cast<size_t>(n) != std::strlen(b))
        return false;
    // The lengths are already equal, so indexing b up to n stays within the literal.
    CharReader r(a);
    for (int i = 0; i < n; ++i)
    {
        char16_t x = r[i];
        char16_t y = static_cast<uint8_t>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char16_t>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char16_t>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

// Lookup relies on the hash agreeing with EqualsNoCase: two names that differ just in the case of
// A to Z must hash alike, or the search would look in the wrong bucket. The cast to unsigned keeps
// the result in 0..31 for a negative hash.
int NameBucket(const KString& name) { return static_cast<int>(static_cast<uint32_t>(name.HashNoCase()) & 31); }

// A counting sort in three passes: count the names per bucket, turn the counts into start
// positions, then place the entries. It rewrites the shared index, so the caller must hold
// gNameIndex.lock.
void BuildNameIndex()
{
    int counts[32] = {};
    int buckets[KEncoding::CodePageCount * 7];
    const char* names[KEncoding::CodePageCount * 7];
    const KEncoding::TableCodec* codecs[KEncoding::CodePageCount * 7];
    int total = 0;
    for (int p = 0; p < KEncoding::CodePageCount; ++p)
        for (const char* name : KEncoding::CodePages[p].names)
        {
            // The names are packed at the front of the array, so the first null ends the page's
            // list.
            if (!name)
                break;
            names[total] = name;
            codecs[total] = &KEncoding::CodePage(p);
            buckets[total] = NameBucket(KString::FromLiteral(name));
            ++counts[buckets[total]];
            ++total;
        }
    gNameIndex.bucketStart[0] = 0;
    // Running sums: counts 2, 0, 3 give starts 0, 2, 2, 5, where equal neighbours mark an empty
    // bucket.
    for (int b = 0; b < 32; ++b)
        gNameIndex.bucketStart[b + 1] = gNameIndex.bucketStart[b] + counts[b];
    int fill[32];
    for (int b = 0; b < 32; ++b)
        fill[b] = gNameIndex.bucketStart[b];
    // Entries keep page order within a bucket, so if two pages share an alias, the page with the
    // lower index is found first.
    for (int i = 0; i < total; ++i)
        gNameIndex.entries[fill[buckets[i]]++] = {names[i], codecs[i]};
}

constinit KEncoding::ASCIICodec gASCII;
constinit KEncoding::UTF8Codec gUTF8;
constinit KEncoding::UTF16Codec gUTF16;

#define K_CODE_PAGE(i) KEncoding::TableCodec(&KEncoding::CodePages[i])
// The table has to be extended together with CodePageCount. TableCodec has no default constructor,
// so an array with too few initialisers does not compile.
constinit KEncoding::TableCodec gTableCodecs[KEncoding::CodePageCount] = {
    K_CODE_PAGE(0),  K_CODE_PAGE(1),  K_CODE_PAGE(2),  K_CODE_PAGE(3),  K_CODE_PAGE(4),  K_CODE_PAGE(5),
    K_CODE_PAGE(6),  K_CODE_PAGE(7),  K_CODE_PAGE(8),  K_CODE_PAGE(9),  K_CODE_PAGE(10), K_CODE_PAGE(11),
    K_CODE_PAGE(12), K_CODE_PAGE(13), K_CODE_PAGE(14), K_CODE_PAGE(15), K_CODE_PAGE(16), K_CODE_PAGE(17),
    K_CODE_PAGE(18), K_CODE_PAGE(19), K_CODE_PAGE(20), K_CODE_PAGE(21), K_CODE_PAGE(22), K_CODE_PAGE(23),
    K_CODE_PAGE(24), K_CODE_PAGE(25), K_CODE_PAGE(26),
};
#undef K_CODE_PAGE

}  // namespace

// ==================================================================== streams

KEncoding::ByteStream::~ByteStream() = default;

KEncoding::ByteSource::~ByteSource() { Detach(); }

void KEncoding::ByteSource::Attach(ByteStream* newStream, int32_t size)
{
    Detach();
    if (size < 1)
        size = 1;
    buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer)
        KRaise("Out of memory.");
    stream = newStream;
    bufferSize = size;
}

// Resetting the positions along with the buffer makes a detached source look exhausted: NextByte
// then goes to TryRefill, which returns false. It also makes a second Detach harmless.
void KEncoding::ByteSource::Detach()
{
    std::free(buffer);
    buffer = nullptr;
    stream = nullptr;
    bufferSize = 0;
    end = 0;
    position = 0;
}

// Returns false when the stream ends first. Bytes read up to then stay available, since end has
// already been advanced over them.
bool KEncoding::ByteSource::TryRefill(int32_t needed)
{
    if (needed > bufferSize)
        needed = bufferSize;
    if (needed < 1)
        needed = 1;
    int32_t unread = end - position;
    if (unread >= needed)
        return true;
    if (!buffer || !stream)
        return false;
    // Moves the unread bytes to the front to make room. With 8 bytes, position 6 and end 8, two
    // bytes move, and up to 6 more can be read behind them. The areas may overlap, hence memmove.
    if (unread > 0 && position > 0)
        std::memmove(buffer, buffer + position, static_cast<size_t>(unread));
    end = unread;
    position = 0;
    while (end < needed)
    {
        int32_t room = bufferSize - end;
        int32_t got = stream->Read(buffer + end, room);
        if (got <= 0)
            return false;
        // Caps the count at the room offered, so end cannot pass the buffer even if a stream
        // reports more than it was asked for.
        end += got < room ? got : room;
    }
    return true;
}

void KEncoding::ByteSource::Refill(int32_t needed)
{
    if (!TryRefill(needed))
        NoMoreData();
}

void KEncoding::ByteSource::NoMoreData() { KRaise("No more data in source stream.", KException::StreamData); }

KEncoding::ByteSink::~ByteSink() { FreeBuffer(); }

void KEncoding::ByteSink::FreeBuffer()
{
    std::free(buffer);
    buffer = nullptr;
    capacity = 0;
    pending = 0;
}

void KEncoding::ByteSink::Attach(ByteStream* newStream, int32_t size)
{
    FreeBuffer();
    if (size < 1)
        size = 1;
    buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    if (!buffer)
        KRaise("Out of memory.");
    capacity = size;
    stream = newStream;
}

void KEncoding::ByteSink::WritePending()
{
    if (pending > 0)
    {
        int32_t count = pending;
        // Cleared before the write, so if the stream raises, a later flush does not send the same
        // bytes again.
        pending = 0;
        stream->Write(buffer, count);
    }
}

void KEncoding::ByteSink::Flush()
{
    if (stream)
        WritePending();
    pending = 0;
    // Flush ends the sink's use of this stream; the buffer stays allocated, but another Put with
    // data needs a new Attach first.
    stream = nullptr;
}

void KEncoding::ByteSink::Put(const uint8_t* bytes, int32_t count)
{
    if (count <= 0)
        return;
    // A detached sink would only collect bytes that never reach a stream.
    if (!stream)
        KRaise("The text sink is not attached to a stream.", KException::StreamState);
    // With capacity 4, 3 bytes pending and 2 to add, the 3 go out first and the 2 start a fresh
    // buffer, so a character is not split between two writes.
    if (count > capacity - pending)
        WritePending();
    // Too large for even an empty buffer. The pending bytes have just been written by the test
    // above, so the direct write keeps the order.
    if (count > capacity)
    {
        stream->Write(bytes, count);
        return;
    }
    std::memcpy(buffer + pending, bytes, static_cast<size_t>(count));
    pending += count;
}

// ==================================================================== codec base

KEncoding::Codec::~Codec() = default;

void KEncoding::Codec::ReadHeader(ByteStream&) const {}

void KEncoding::Codec::WriteHeader(ByteStream&) const {}

void KEncoding::Codec::WriteLine(ByteSink& sink, const KString& text) const
{
    EncodeTo(sink, text);
    // The line feed takes the same path as the text and gets the codec's own width: one byte 0A in
    // UTF-8, the two bytes 0A 00 in UTF-16.
    EncodeTo(sink, KString("\n"));
}

// ==================================================================== ASCII

KString KEncoding::ASCIICodec::Name() const { return KString("ascii"); }

KString KEncoding::ASCIICodec::Decode(const uint8_t* bytes, int32_t count) const
{
    std::u16string out;
    for (int32_t i = 0; i < count && bytes[i] != 0; ++i)
        out.push_back(KChar::FromByte(static_cast<char>(bytes[i])));
    return MakeText(out);
}

KByteBufferRef KEncoding::ASCIICodec::Encode(const KString& text, bool terminator) const
{
    return text.ToPlainBytes(terminator);
}

void KEncoding::ASCIICodec::EncodeTo(ByteSink& sink, const KString& text) const
{
    CharReader r(text);
    // Keeps the low 8 bits, which gives a sign-extended literal byte its old value back: 0xFFE9 is
    // written as E9.
    for (int i = 0; i < r.Length(); ++i)
        sink.Put(static_cast<uint8_t>(r[i] & 0xFF));
}

bool KEncoding::ASCIICodec::DecodeLine(ByteSource& source, KString& line) const
{
    return DecodeByteLine(source, line, [](uint8_t b) { return KChar::FromByte(static_cast<char>(b)); });
}

// ==================================================================== UTF-8

KString KEncoding::UTF8Codec::Name() const { return KString("utf8"); }

KString KEncoding::UTF8Codec::Decode(const uint8_t* bytes, int32_t count) const
{
    std::u16string out;
    out.reserve(static_cast<size_t>(count > 0 ? count : 0));
    UTF8State state;
    char16_t units[2];
    for (int32_t i = 0; i < count; ++i)
    {
        // A zero byte ends the text just between characters; after a lead byte it is handed to the
        // decoder like other bytes.
        if (bytes[i] == 0 && state.remaining == 0)
            break;
        int n = FeedUTF8(state, bytes[i], units);
        out.append(units, static_cast<size_t>(n));
    }
    // An incomplete sequence at the end is dropped with the state.
    return MakeText(out);
}

KByteBufferRef KEncoding::UTF8Codec::Encode(const KString& text, bool terminator) const
{
    std::string bytes;
    bytes.reserve(static_cast<size_t>(text.Length()));
    EncodeUTF8(
        text, [&](const uint8_t* b, int n) { bytes.append(reinterpret_cast<const char*>(b), static_cast<size_t>(n)); });
    return MakeBuffer(bytes, terminator);
}

void KEncoding::UTF8Codec::EncodeTo(ByteSink& sink, const KString& text) const
{
    EncodeUTF8(text, [&](const uint8_t* b, int n) { sink.Put(b, n); });
}

bool KEncoding::UTF8Codec::DecodeLine(ByteSource& source, KString& line) const
{
    LineCollector collector(line);
    UTF8State state;
    char16_t units[2];
    uint8_t b;
    // Byte by byte, so a one-byte source never reads past the line's end.
    while (source.NextByte(b))
    {
        int n = FeedUTF8(state, b, units);
        for (int i = 0; i < n; ++i)
            if (!collector.Add(units[i]))
                return collector.Ended();
    }
    return collector.DataEnded();
}

// ==================================================================== UTF-16 (little-endian)

KString KEncoding::UTF16Codec::Name() const { return KString("utf16"); }

KString KEncoding::UTF16Codec::Decode(const uint8_t* bytes, int32_t count) const
{
    std::u16string out;
    // The test on i + 1 leaves out an odd last byte. The low byte comes first: AC 20 gives 0x20AC.
    for (int32_t i = 0; i + 1 < count; i += 2)
    {
        char16_t u = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (u == 0)
            break;
        out.push_back(u);
    }
    return MakeText(out);
}

KByteBufferRef KEncoding::UTF16Codec::Encode(const KString& text, bool terminator) const
{
    // Always a copy: a view of the string's units would dangle once the
    // string is gone, and callers keep the buffer longer than the text.
    CharReader r(text);
    // Counted in units, then doubled for the bytes. The zero unit at the end is not written by the
    // loop; it relies on Allocate zero-filling the buffer.
    int32_t units = r.Length() + (terminator ? 1 : 0);
    KByteBufferRef out = KByteBufferRef::Allocate(2 * units);
    uint8_t* d = out.Data();
    for (int i = 0; i < r.Length(); ++i)
    {
        char16_t u = r[i];
        d[2 * i] = static_cast<uint8_t>(u & 0xFF);
        d[2 * i + 1] = static_cast<uint8_t>(u >> 8);
    }
    return out;
}

void KEncoding::UTF16Codec::ReadHeader(ByteStream& stream) const
{
    uint8_t mark[2];
    // Takes exactly two bytes from the stream itself. It has to run before a ByteSource starts
    // buffering that stream, or the mark would already sit in the source's buffer.
    for (uint8_t& b : mark)
        if (stream.Read(&b, 1) != 1)
            KRaise("Could not read required data from stream.", KException::StreamData);
    if (mark[0] != 0xFF || mark[1] != 0xFE)
        KRaise("Invalid UTF8 header.");
}

void KEncoding::UTF16Codec::WriteHeader(ByteStream& stream) const
{
    static const uint8_t mark[2] = {0xFF, 0xFE};
    // Goes straight to the stream, past any sink, so it must come before the first sink output is
    // written.
    stream.Write(&mark[0], 1);
    stream.Write(&mark[1], 1);
}

void KEncoding::UTF16Codec::EncodeTo(ByteSink& sink, const KString& text) const
{
    CharReader r(text);
    for (int i = 0; i < r.Length(); ++i)
    {
        char16_t u = r[i];
        const uint8_t bytes[2] = {static_cast<uint8_t>(u & 0xFF), static_cast<uint8_t>(u >> 8)};
        sink.Put(bytes, 2);
    }
}

bool KEncoding::UTF16Codec::DecodeLine(ByteSource& source, KString& line) const
{
    LineCollector collector(line);
    uint8_t low, high;
    // A unit is read byte by byte so that any buffer size works; an odd
    // last byte is ignored.
    while (source.NextByte(low) && source.NextByte(high))
        if (!collector.Add(static_cast<char16_t>(low | (high << 8))))
            return collector.Ended();
    return collector.DataEnded();
}

// ==================================================================== table codecs

KString KEncoding::TableCodec::Name() const { return KString::FromLiteral(page_->names[0]); }

KString KEncoding::TableCodec::Decode(const uint8_t* bytes, int32_t count) const
{
    std::u16string out;
    out.reserve(static_cast<size_t>(count > 0 ? count : 0));
    // Bytes below 0x80 are their own character; the table starts at 0x80, so byte 0x80 reads
    // values[0] and byte 0xFF values[127].
    for (int32_t i = 0; i < count && bytes[i] != 0; ++i)
        out.push_back(bytes[i] < 0x80 ? bytes[i] : page_->values[bytes[i] - 0x80]);
    return MakeText(out);
}

// Double-checked locking: the acquire load pairs with the release store at the end, so a thread
// that sees built_ set also sees the finished arrays and needs no lock. The second test covers a
// thread that waited while another one built the index.
void KEncoding::TableCodec::EnsureIndex() const
{
    if (built_.load(std::memory_order_acquire))
        return;
    KScopedLock guard(buildLock_);
    if (built_.load(std::memory_order_relaxed))
        return;
    // Every byte 0x80..0xFF in order goes into the bucket of its character,
    // each bucket sorted by character (equal characters keep byte order).
    int counts[32] = {};
    // The low five bits choose the bucket: 0x20AC goes to bucket 12, 0x00E9 to bucket 9. The
    // starts reach at most 128, so they fit in uint8_t.
    for (char16_t v : page_->values)
        ++counts[v & 31];
    bucketStart_[0] = 0;
    for (int b = 0; b < 32; ++b)
        bucketStart_[b + 1] = static_cast<uint8_t>(bucketStart_[b] + counts[b]);
    int fill[32];
    for (int b = 0; b < 32; ++b)
        fill[b] = bucketStart_[b];
    for (int i = 0; i < 128; ++i)
    {
        char16_t v = page_->values[i];
        int bucket = v & 31;
        int at = fill[bucket]++;
        // Insertion sort within the bucket. The strict comparison leaves equal characters in byte
        // order.
        while (at > bucketStart_[bucket] && pairs_[at - 1].code > v)
        {
            pairs_[at] = pairs_[at - 1];
            --at;
        }
        pairs_[at] = {v, static_cast<uint8_t>(0x80 + i)};
    }
    indexSize_ = 128;
    built_.store(true, std::memory_order_release);
}

int KEncoding::TableCodec::ByteOf(char16_t character) const
{
    EnsureIndex();
    int bucket = character & 31;
    int lo = bucketStart_[bucket];
    int hi = bucketStart_[bucket + 1] - 1;
    // Binary search inside one bucket; an empty bucket starts with hi = lo - 1 and gives -1 at
    // once.
    while (lo <= hi)
    {
        int mid = (lo + hi) / 2;
        if (pairs_[mid].code == character)
            return pairs_[mid].byte;
        if (pairs_[mid].code < character)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int KEncoding::TableCodec::IndexSize() const { return built_.load(std::memory_order_acquire) ? indexSize_ : 0; }

// Marks the index as unbuilt and leaves the arrays to be overwritten by the next build. ByteOf
// searches them without the lock, so no lookup may be running meanwhile.
void KEncoding::TableCodec::ClearIndex()
{
    KScopedLock guard(buildLock_);
    built_.store(false, std::memory_order_release);
    indexSize_ = 0;
}

bool KEncoding::TableCodec::EncodeChar(char16_t c, uint8_t& byte) const
{
    // Characters below 0x80 bypass the index, so encoding plain ASCII text does not build it.
    if (c < 0x80)
    {
        byte = static_cast<uint8_t>(c);
        return true;
    }
    int b = ByteOf(c);
    if (b < 0)
        return false;
    byte = static_cast<uint8_t>(b);
    return true;
}

KByteBufferRef KEncoding::TableCodec::Encode(const KString& text, bool terminator) const
{
    CharReader r(text);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(r.Length()));
    uint8_t b;
    for (int i = 0; i < r.Length(); ++i)
        if (EncodeChar(r[i], b))
            bytes.push_back(static_cast<char>(b));
    return MakeBuffer(bytes, terminator);
}

void KEncoding::TableCodec::EncodeTo(ByteSink& sink, const KString& text) const
{
    CharReader r(text);
    uint8_t b;
    for (int i = 0; i < r.Length(); ++i)
        if (EncodeChar(r[i], b))
            sink.Put(b);
}

bool KEncoding::TableCodec::DecodeLine(ByteSource& source, KString& line) const
{
    const char16_t* values = page_->values;
    return DecodeByteLine(source, line, [values](uint8_t b) { return b < 0x80 ? char16_t(b) : values[b - 0x80]; });
}

// ==================================================================== lookup

const KEncoding::Codec& KEncoding::ASCII() { return gASCII; }
const KEncoding::Codec& KEncoding::UTF8() { return gUTF8; }
const KEncoding::Codec& KEncoding::UTF16() { return gUTF16; }

// The reference stays valid because the codecs are static; callers do not free it.
const KEncoding::TableCodec& KEncoding::CodePage(int index)
{
    if (index < 0 || index >= CodePageCount)
        KRaise("Index out of range.");
    return gTableCodecs[index];
}

const KEncoding::Codec& KEncoding::FindCodec(const KString& name)
{
    if (name.IsEmpty())
        return gASCII;
    // The Unicode names are tested before the index, so they win over an equal alias in a code
    // page.
    if (EqualsNoCase(name, "utf8") || EqualsNoCase(name, "utf-8"))
        return gUTF8;
    if (EqualsNoCase(name, "utf16") || EqualsNoCase(name, "utf-16"))
        return gUTF16;

    // Same scheme as EnsureIndex: once the flag is seen set, the index is read without the lock.
    // After ClearIndexes the flag is down again and the next lookup by page name rebuilds it.
    if (!gNameIndex.built.load(std::memory_order_acquire))
    {
        KScopedLock guard(gNameIndex.lock);
        if (!gNameIndex.built.load(std::memory_order_relaxed))
        {
            BuildNameIndex();
            gNameIndex.built.store(true, std::memory_order_release);
        }
    }
    int bucket = NameBucket(name);
    for (int i = gNameIndex.bucketStart[bucket]; i < gNameIndex.bucketStart[bucket + 1]; ++i)
        if (EqualsNoCase(name, gNameIndex.entries[i].name))
            return *gNameIndex.entries[i].codec;
    KRaiseUntranslated(KString("No codec found for encoding ") + name + KString("."));
}

void KEncoding::ClearIndexes()
{
    {
        // The inner block releases the name lock before the codecs take their own, so the two
        // kinds of lock are not held together here.
        KScopedLock guard(gNameIndex.lock);
        gNameIndex.built.store(false, std::memory_order_release);
    }
    for (KEncoding::TableCodec& codec : gTableCodecs)
        codec.ClearIndex();
}

// ==================================================================== string bytes

KByteBufferRef KString::ToUTF8Bytes(bool terminator) const { return gUTF8.Encode(*this, terminator); }
