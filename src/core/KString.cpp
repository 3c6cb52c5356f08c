/*
 * Implements a string that either borrows a pointer to byte text (a literal) or holds a share of a
 * counted heap block of 16-bit units. Copies share the block, so code that edits units calls
 * Reserve first, which turns a literal into a heap block and detaches a shared one. Many edits run
 * through ReplaceRange, which reserves, moves the tail, copies the new units in and ends with
 * SetLengthTerminated. Pointers into the text can go stale at Reserve, so operations whose source
 * may be the string itself build the result aside or hold a second share while they write.
 */
#include "core/KString.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/KChar.h"
#include "core/KSharedHandle.h"

// Heap block header; the units follow it directly, so the count is the word
// just before the text and the capacity the word before that.
struct KString::Block
{
    int32_t capacity;    // bytes of the whole block, header included
    KSharedCount count;  // strings sharing the block
};

static_assert(sizeof(KString) == sizeof(void*) + 8, "KString is three words: text, length, flags");

namespace
{
constexpr int32_t kHeaderBytes = 8;
// The largest block we hand out; keeps every size computation inside 32 bits.
constexpr int64_t kMaxBlockBytes = int64_t(1) << 30;

int64_t RoundUpToPowerOfTwo(int64_t v)
{
    // Doubling from 1 gives 32 for 20, leaves an exact power such as 32 as it is, and gives 1 for
    // anything below 2.
    int64_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// Bytes for a block holding `units` units (terminator included).
int64_t BlockBytesFor(int64_t units) { return RoundUpToPowerOfTwo(2 * units + kHeaderBytes); }

// Lengths beyond what a block can hold are treated like an allocation failure.
int CheckedLength(int64_t length)
{
    // The test runs in 64 bits, so callers can pass a sum of two lengths before it is narrowed to
    // int. The longest length accepted is 536870907: with its terminator that takes 2 * 536870908
    // + 8 bytes, exactly the limit of 1 << 30.
    if (length < 0 || BlockBytesFor(length + 1) > kMaxBlockBytes)
        throw std::bad_alloc();
    return static_cast<int>(length);
}

inline char16_t Widen(char b) { return KChar::FromByte(b); }

// Only A to Z are folded. Accented letters pass through unchanged, so the case-blind searches
// treat their two cases as different.
inline char16_t FoldAscii(char16_t c) { return (c >= 'A' && c <= 'Z') ? static_cast<char16_t>(c + 32) : c; }

// Reads the characters of any string without the bounds test of CharAt.
struct Reader
{
    // A non-null lit selects the byte form, otherwise units is read. Both are raw pointers taken
    // once, so a Reader must not be used for the current text after the string has been changed.
    explicit Reader(const KString& s) : lit(s.LiteralText()), units(s.Units()) {}
    char16_t operator[](int i) const { return lit ? Widen(lit[i]) : units[i]; }
    const char* lit;
    const char16_t* units;
};
}  // namespace

// Gives the block size for a text of this many characters. For 5 characters, 6 units with the
// terminator take 12 bytes, the header makes it 20, and rounding up gives 32.
int32_t KStringCapacityFor(int characters)
{
    return static_cast<int32_t>(BlockBytesFor(int64_t(CheckedLength(characters)) + 1));
}

// Returns a pointer to the first unit, just behind the header, and the block size through
// capacity. The units are not initialised: the caller has to write the text and its terminator.
// Throws std::bad_alloc when the size is over the limit or malloc fails.
char16_t* KString::NewBlock(int units, int32_t& capacity)
{
    // The text pointer is computed by adding kHeaderBytes to the block address, so the constant
    // has to match the real header size.
    static_assert(sizeof(Block) == kHeaderBytes);
    if (units < 1)
        units = 1;
    int64_t bytes = BlockBytesFor(units);
    if (bytes > kMaxBlockBytes)
        throw std::bad_alloc();
    // The C run-time allocator, never the shared memory-function table.
    void* raw = std::malloc(static_cast<size_t>(bytes));
    if (!raw)
        throw std::bad_alloc();
    Block* b = static_cast<Block*>(raw);
    b->capacity = static_cast<int32_t>(bytes);
    // malloc returns raw memory, so the counter is constructed in place before anything uses it.
    new (&b->count) KSharedCount;
    capacity = b->capacity;
    return reinterpret_cast<char16_t*>(static_cast<char*>(raw) + kHeaderBytes);
}

// ---------------------------------------------------------------- construction

KString::KString(const char* text, CopyTextTag) : KString()
{
    // The delegated default constructor has already made this a valid empty string, so null text
    // simply leaves it empty.
    if (text)
        *this = FromAscii(text);
}

KString::KString(const KString& other) noexcept : text_(other.text_), length_(other.length_), flags_(other.flags_)
{
    // A literal has no header in front of its text, so the count may only be touched for the heap
    // form.
    if (!IsLiteral())
        HeapBlock()->count.Acquire();
}

KString::KString(KString&& other) noexcept : text_(other.text_), length_(other.length_), flags_(other.flags_)
{
    // The share moves over without touching the count. The source becomes an empty literal, so its
    // own later Release finds no block to drop.
    other.text_ = const_cast<char*>("");
    other.length_ = 0;
    other.flags_ = LiteralFlag;
}

KString& KString::operator=(const KString& other) noexcept
{
    if (this == &other || text_ == other.text_)
    {
        length_ = other.length_;  // same block or literal: nothing to share or release
        return *this;
    }
    // Take the new reference before dropping the old one.
    if (!other.IsLiteral())
        other.HeapBlock()->count.Acquire();
    Release();
    text_ = other.text_;
    length_ = other.length_;
    flags_ = other.flags_;
    return *this;
}

KString& KString::operator=(KString&& other) noexcept
{
    if (this != &other)
    {
        // A self-move has to be kept out by the test above: Release would empty the string before
        // its fields were read.
        Release();
        text_ = other.text_;
        length_ = other.length_;
        flags_ = other.flags_;
        other.text_ = const_cast<char*>("");
        other.length_ = 0;
        other.flags_ = LiteralFlag;
    }
    return *this;
}

KString KString::FromLiteral(const char* literal) noexcept
{
    KString s;
    // Only the pointer is stored, so the text must be zero-terminated and outlive this string and
    // its copies.
    s.text_ = const_cast<char*>(literal);
    s.length_ = static_cast<int32_t>(std::strlen(literal));
    return s;
}

KString KString::FromAscii(const char* text)
{
    if (!text)
        return KString();
    return FromAscii(text, CheckedLength(static_cast<int64_t>(std::strlen(text))));
}

KString KString::FromAscii(const char* text, int length)
{
    KString s;
    if (!text || length < 0)
        return s;
    int32_t cap;
    // One unit more than the length for the terminator. A length of zero still gets a heap block
    // here, while null text or a negative length returned the default string above.
    char16_t* u = NewBlock(length + 1, cap);
    for (int i = 0; i < length; ++i)
        u[i] = Widen(text[i]);
    u[length] = 0;
    s.text_ = u;
    s.length_ = length;
    s.flags_ = 0;
    return s;
}

KString KString::FromWide(const char16_t* text) { return FromUTF16(text, -1); }

KString KString::FromWide(const wchar_t* text)
{
    if (!text)
        return KString();
    std::u16string out;
    for (const wchar_t* p = text; *p; ++p)
    {
        uint32_t c = static_cast<uint32_t>(*p);
        if (c >= 0x10000 && c <= 0x10FFFF)
        {
            // Splits a code point beyond 16 bits into a surrogate pair. U+1F600 becomes 0xF600
            // after the subtraction, its upper bits 0x3D give 0xD83D and its lower ten bits 0x200
            // give 0xDE00.
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(c > 0x10FFFF ? u'\xFFFD' : static_cast<char16_t>(c));
    }
    return FromUTF16(out.data(), static_cast<int>(out.size()));
}

KString KString::FromUTF16(const char16_t* text, int count)
{
    KString s;
    if (!text)
        return s;
    // A negative count means the text is zero-terminated and has to be measured. With a given
    // count, zero units inside the range are copied like any others.
    if (count < 0)
    {
        int64_t n = 0;
        while (text[n])
            ++n;
        count = CheckedLength(n);
    }
    int32_t cap;
    char16_t* u = NewBlock(CheckedLength(count) + 1, cap);
    std::memcpy(u, text, sizeof(char16_t) * static_cast<size_t>(count));
    u[count] = 0;
    s.text_ = u;
    s.length_ = count;
    s.flags_ = 0;
    return s;
}

KString KString::FromChar(char16_t character) { return FromUTF16(&character, 1); }

KString KString::Printf(const char* format, ...)
{
    char buffer[8192];
    va_list args;
    va_start(args, format);
    // vsnprintf writes at most 8191 bytes and a terminator, so longer output is cut there. A
    // negative result means a formatting error and yields an empty string.
    int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        buffer[0] = 0;
    buffer[sizeof buffer - 1] = 0;
    return FromAscii(buffer);
}

KString KString::FromUTF8(const char* bytes, int length)
{
    if (!bytes)
        return KString();
    size_t n = length < 0 ? std::strlen(bytes) : static_cast<size_t>(length);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes);
    std::u16string out;
    // The byte count is always enough: one to three bytes give at most one unit per byte, and a
    // four-byte sequence gives two units.
    out.reserve(n);
    size_t i = 0;
    while (i < n)
    {
        unsigned char b = p[i];
        if (b < 0x80)
        {
            out.push_back(b);
            ++i;
            continue;
        }
        int extra;
        uint32_t c, minimum;
        // The lead byte sets how many continuation bytes follow and the smallest value that needs
        // this length. 0xC0 and 0xC1 could only start overlong forms and bytes above 0xF4 would
        // exceed U+10FFFF, so these and stray continuation bytes each become one U+FFFD.
        if (b >= 0xC2 && b <= 0xDF)
        {
            extra = 1;
            c = b & 0x1F;
            minimum = 0x80;
        }
        else if (b >= 0xE0 && b <= 0xEF)
        {
            extra = 2;
            c = b & 0x0F;
            minimum = 0x800;
        }
        else if (b >= 0xF0 && b <= 0xF4)
        {
            extra = 3;
            c = b & 0x07;
            minimum = 0x10000;
        }
        else
        {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        size_t j = 1;
        for (; j <= static_cast<size_t>(extra); ++j)
        {
            if (i + j >= n || (p[i + j] & 0xC0) != 0x80)
                break;
            // Each continuation byte adds six bits. For E2 82 AC, c goes from 0x2 to 0x82 and then
            // to 0x20AC.
            c = (c << 6) | (p[i + j] & 0x3F);
        }
        if (j <= static_cast<size_t>(extra))
        {
            // Truncated sequence: one replacement for the bytes seen so far.
            out.push_back(0xFFFD);
            // The byte that broke the sequence is not skipped. For C2 41, j is 1, so 0x41 is read
            // next as an ordinary 'A'.
            i += j;
            continue;
        }
        i += j;
        // Complete sequences can still be invalid: E0 80 80 decodes to 0, below its minimum of
        // 0x800, and ED A0 80 decodes to the surrogate 0xD800. Each gives a single U+FFFD for all
        // its bytes.
        if (c < minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            out.push_back(0xFFFD);
        else if (c >= 0x10000)
        {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return FromUTF16(out.data(), CheckedLength(static_cast<int64_t>(out.size())));
}

void KString::AssignLiteral(const char* literal) noexcept
{
    // Release already leaves an empty literal behind, so a null pointer needs no further work.
    Release();
    if (literal)
    {
        text_ = const_cast<char*>(literal);
        length_ = static_cast<int32_t>(std::strlen(literal));
    }
}

void KString::Clear() noexcept { Release(); }

void KString::Release() noexcept
{
    if (!IsLiteral())
    {
        Block* b = HeapBlock();
        // Release on the count reports whether this was the last share, and only then may the
        // block be freed. The fields are reset below in either case, so calling this again does no
        // harm.
        if (b->count.Release())
            std::free(b);
    }
    text_ = const_cast<char*>("");
    length_ = 0;
    flags_ = LiteralFlag;
}

// ---------------------------------------------------------------- access

int32_t KString::BlockCapacity() const { return IsLiteral() ? 0 : HeapBlock()->capacity; }

int32_t KString::ShareCount() const { return IsLiteral() ? 0 : HeapBlock()->count.Get(); }

std::u16string KString::ToU16String() const
{
    if (!IsLiteral())
        return std::u16string(Units(), static_cast<size_t>(length_));
    std::u16string s(static_cast<size_t>(length_), u'\0');
    const char* lit = LiteralText();
    for (int i = 0; i < length_; ++i)
        s[static_cast<size_t>(i)] = Widen(lit[i]);
    return s;
}

std::string KString::ToUTF8() const
{
    std::string out;
    out.reserve(static_cast<size_t>(length_));
    Reader r(*this);
    for (int i = 0; i < length_; ++i)
    {
        uint32_t c = r[i];
        // A high surrogate is joined with the next unit only if that unit is a low one, and the
        // extra ++i consumes it. 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A
        // surrogate without its partner is written as U+FFFD.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length_ && r[i + 1] >= 0xDC00 && r[i + 1] <= 0xDFFF)
        {
            c = 0x10000 + ((c - 0xD800) << 10) + (r[i + 1] - 0xDC00);
            ++i;
        }
        else if (c >= 0xD800 && c <= 0xDFFF)
            c = 0xFFFD;
        if (c < 0x80)
            out.push_back(static_cast<char>(c));
        else if (c < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else if (c < 0x10000)
        {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// ---------------------------------------------------------------- queries

int KString::IndexOf(char16_t character, int start) const
{
    // A negative start searches from the beginning, and a start at or past the end finds nothing.
    if (start < 0)
        start = 0;
    Reader r(*this);
    for (int i = start; i < length_; ++i)
        if (r[i] == character)
            return i;
    return -1;
}

int KString::LastIndexOf(char16_t character, int start) const
{
    // The search runs backwards from start, so a start past the end means the whole string. A
    // negative start, or an empty string, skips the loop and gives -1.
    if (start > length_ - 1)
        start = length_ - 1;
    Reader r(*this);
    for (int i = start; i >= 0; --i)
        if (r[i] == character)
            return i;
    return -1;
}

int KString::FindNoCase(const KString& needle, int start) const
{
    int n = needle.length_;
    // An empty needle is never found.
    if (n == 0 || start > length_)
        return -1;
    if (start < 0)
        start = 0;
    // The needle is lowered once, so the loop has to fold only this string's side. ToLower keeps
    // the length, so n also fits the lowered copy.
    KString lowered = needle.ToLower();
    Reader hay(*this);
    Reader nd(lowered);
    for (int i = start; i <= length_ - n; ++i)
    {
        int j = 0;
        while (j < n && FoldAscii(hay[i + j]) == nd[j])
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

int32_t KString::HashNoCase() const
{
    Reader r(*this);
    auto folded = [&](int i) -> uint32_t {
        char16_t c = FoldAscii(r[i]);
        // The low byte is sign-extended before it is mixed in: 0xE9 contributes 0xFFFFFFE9, which
        // also sets the upper bits of the hash.
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c & 0xFF)));
    };
    uint32_t h = 0;
    if (length_ < 16)
    {
        for (int i = 0; i < length_; ++i)
            h ^= folded(i) << i;
    }
    else
    {
        int m = std::min(length_ / 4, 8);
        for (int i = 0; i < m; i += 4)
            h ^= folded(i) << i;
    }
    return static_cast<int32_t>(h);
}

bool KString::IsDigits() const
{
    Reader r(*this);
    for (int i = 0; i < length_; ++i)
        if (r[i] < '0' || r[i] > '9')
            return false;
    // An empty string has no unit that fails the test and so counts as digits.
    return true;
}

KString KString::Mid(int index, int count) const
{
    if (index < 0 || index > length_)
        return KString();
    // Cutting count to what remains lets callers pass a large count for "up to the end": index 3
    // and count 10 on "hello" give "lo".
    count = std::min(count, length_ - index);
    if (count <= 0)
        return KString();
    // The whole string is returned as a copy that shares the text, without a new block.
    if (index == 0 && count == length_)
        return *this;
    if (IsLiteral())
        return FromAscii(LiteralText() + index, count);
    return FromUTF16(Units() + index, count);
}

// ---------------------------------------------------------------- changes

void KString::Reserve(int units)
{
    // units includes the terminator. A literal or shared string is cut to units - 1 characters
    // when it is copied, while a block owned alone keeps its text, so callers that want to keep
    // the text pass at least length_ + 1.
    if (units < 1)
        units = 1;
    if (IsLiteral())
    {
        int m = std::min(units - 1, length_);
        int32_t cap;
        char16_t* u = NewBlock(units, cap);
        const char* lit = LiteralText();
        for (int i = 0; i < m; ++i)
            u[i] = Widen(lit[i]);
        // The literal itself is left untouched, so pointers into it stay readable after the switch
        // to a heap block.
        u[m] = 0;
        text_ = u;
        length_ = m;
        flags_ = 0;
        return;
    }
    Block* b = HeapBlock();
    // Owned alone: nobody else can raise the count, since copies are made
    // only from this object.
    if (b->count.Get() < 2)
    {
        int64_t need = BlockBytesFor(units);
        if (need > kMaxBlockBytes)
            throw std::bad_alloc();
        if (b->capacity < need)
        {
            // realloc carries the header and text along but may move the block, so text_ is
            // derived again below. If it fails, the old block is still valid and the string is
            // unchanged when the exception leaves.
            void* raw = std::realloc(b, static_cast<size_t>(need));
            if (!raw)
                throw std::bad_alloc();
            b = static_cast<Block*>(raw);
            b->capacity = static_cast<int32_t>(need);
            text_ = reinterpret_cast<char16_t*>(static_cast<char*>(raw) + kHeaderBytes);
        }
        return;
    }
    // Shared: make the private copy first, and only then drop our reference,
    // so the old block stays alive while it is being read.
    int m = std::min(length_, units - 1);
    int32_t cap;
    char16_t* u = NewBlock(units, cap);
    std::memcpy(u, text_, sizeof(char16_t) * static_cast<size_t>(m));
    u[m] = 0;
    text_ = u;
    length_ = m;
    if (b->count.Release())
        std::free(b);
}

void KString::SetLengthTerminated(int length)
{
    // Does not check for room: the string must own its block alone and have space for length + 1
    // units, which a preceding Reserve provides.
    length_ = length;
    MutableUnits()[length] = 0;
}

// Replaces removeCount characters at index by count units (which must not
// point into this string's own block).
void KString::ReplaceRange(int index, int removeCount, const char16_t* units, int count)
{
    int newLength = CheckedLength(int64_t(length_) - removeCount + count);
    // When the text shrinks, the old length is still reserved, because Reserve could otherwise cut
    // off the tail that is moved next.
    Reserve(std::max(newLength, length_) + 1);
    char16_t* u = MutableUnits();
    int tail = length_ - index - removeCount;
    // Closes or opens the gap before the new units go in; the ranges can overlap, hence memmove.
    // Replacing 2 units at index 1 of "abcd" by one moves 'd' from 3 to 2 and leaves index 1 for
    // the new unit.
    if (tail > 0 && count != removeCount)
        std::memmove(u + index + count, u + index + removeCount, sizeof(char16_t) * static_cast<size_t>(tail));
    if (count > 0)
        std::memcpy(u + index, units, sizeof(char16_t) * static_cast<size_t>(count));
    SetLengthTerminated(newLength);
}

void KString::Append(const char* text)
{
    if (!text)
        return;
    int64_t n = static_cast<int64_t>(std::strlen(text));
    if (n == 0)
        return;
    int oldLength = length_;
    int newLength = CheckedLength(oldLength + n);
    // After this the text is in a block of its own, even if it was a literal or shared before, and
    // the old characters are still in place.
    Reserve(newLength + 1);
    char16_t* u = MutableUnits();
    for (int i = 0; i < n; ++i)
        u[oldLength + i] = Widen(text[i]);
    SetLengthTerminated(newLength);
}

void KString::Append(const KString& other)
{
    if (other.length_ == 0)
        return;
    if (other.IsLiteral())
    {
        int oldLength = length_;
        // Length and pointer are read before Reserve, since other may be this very string, which
        // Reserve turns into the heap form.
        int n = other.length_;
        int newLength = CheckedLength(int64_t(oldLength) + n);
        const char* lit = other.LiteralText();  // literals are never freed or moved
        Reserve(newLength + 1);
        char16_t* u = MutableUnits();
        for (int i = 0; i < n; ++i)
            u[oldLength + i] = Widen(lit[i]);
        SetLengthTerminated(newLength);
        return;
    }
    // Holding a share keeps the source alive and unchanged even when it is
    // this string's own block (s.Append(s)).
    KString source(other);
    // If source shares this string's block, the count is at least 2, so Reserve copies instead of
    // reallocating and source.Units() stays valid.
    ReplaceRange(length_, 0, source.Units(), source.length_);
}

void KString::Append(const char16_t* units, int count)
{
    if (!units || count <= 0)
        return;
    // The units are passed straight on, so here the caller has to make sure they do not lie in
    // this string's block.
    ReplaceRange(length_, 0, units, count);
}

void KString::AppendChar(char16_t character) { ReplaceRange(length_, 0, &character, 1); }

void KString::AppendRepeated(char16_t character, int count)
{
    if (count <= 0)
        return;
    int oldLength = length_;
    int newLength = CheckedLength(int64_t(oldLength) + count);
    Reserve(newLength + 1);
    // Fills only the new part; the terminator follows through SetLengthTerminated.
    std::fill_n(MutableUnits() + oldLength, count, character);
    SetLengthTerminated(newLength);
}

void KString::AppendNewLine() { AppendChar(10); }

void KString::InsertChar(int index, char16_t character)
{
    // An index outside the string is moved to the nearer end, so -5 inserts at the front and a
    // large one appends.
    index = std::clamp(index, 0, length_);
    ReplaceRange(index, 0, &character, 1);
}

void KString::Insert(int index, const KString& other)
{
    if (other.length_ == 0)
        return;
    index = std::clamp(index, 0, length_);
    if (other.IsLiteral())
    {
        // ReplaceRange takes 16-bit units, so literal bytes are widened into a temporary first.
        std::u16string w = other.ToU16String();
        ReplaceRange(index, 0, w.data(), static_cast<int>(w.size()));
        return;
    }
    // The extra share protects the units while this string is rewritten, also for s.Insert(i, s).
    KString source(other);
    ReplaceRange(index, 0, source.Units(), source.length_);
}

void KString::Delete(int index, int count)
{
    // An index outside the text changes nothing; it is not clamped as it is for insertion.
    if (index < 0 || count <= 0 || index >= length_)
        return;
    count = std::min(count, length_ - index);
    ReplaceRange(index, count, nullptr, 0);
}

int KString::ReplaceChar(char16_t character, const KString& replacement)
{
    // Counting first lets a string without a match keep its literal or shared block, and gives
    // enough room for the result in one reservation.
    Reader r(*this);
    int found = 0;
    for (int i = 0; i < length_; ++i)
        if (r[i] == character)
            ++found;
    if (found == 0)
        return 0;
    // Taken as a separate copy, and the result is built aside too, so replacement may be this
    // string itself.
    std::u16string rep = replacement.ToU16String();
    std::u16string out;
    out.reserve(static_cast<size_t>(length_) + static_cast<size_t>(found) * rep.size());
    for (int i = 0; i < length_; ++i)
    {
        if (r[i] == character)
            out += rep;
        else
            out.push_back(r[i]);
    }
    ReplaceRange(0, length_, out.data(), CheckedLength(static_cast<int64_t>(out.size())));
    return found;
}

int KString::ReplaceNoCase(const KString& find, const KString& replacement)
{
    if (find.length_ == 0)
        return 0;
    int pos = FindNoCase(find, 0);
    if (pos < 0)
        return 0;
    std::u16string rep = replacement.ToU16String();
    std::u16string out;
    Reader r(*this);
    int done = 0;
    int found = 0;
    while (pos >= 0)
    {
        for (int i = done; i < pos; ++i)
            out.push_back(r[i]);
        out += rep;
        ++found;
        // The search goes on behind the match in the old text, so inserted text is never searched
        // and matches do not overlap: "aa" is found once in "aaa".
        done = pos + find.length_;
        pos = FindNoCase(find, done);
    }
    for (int i = done; i < length_; ++i)
        out.push_back(r[i]);
    ReplaceRange(0, length_, out.data(), CheckedLength(static_cast<int64_t>(out.size())));
    return found;
}

void KString::BlanksToSpaces()
{
    Reader r(*this);
    int first = 0;
    // Stops only at units below a space, since a space itself needs no change. A string without
    // such units returns below and keeps its shared or literal text.
    while (first < length_ && !(r[first] < ' '))
        ++first;
    if (first == length_)
        return;
    Reserve(length_ + 1);
    char16_t* u = MutableUnits();
    for (int i = first; i < length_; ++i)
        if (u[i] <= ' ')
            u[i] = ' ';
}

namespace
{
// Everything up to the space counts as blank, including the zero unit, tabs and line ends.
bool IsBlank(char16_t c) { return c <= ' '; }
bool IsBlankOrDigit(char16_t c) { return c <= ' ' || (c >= '0' && c <= '9'); }
// Tab (9) and line feed (10) are left out and so survive the removal, while carriage return (13)
// is taken. The zero unit is not matched either.
bool IsControl(char16_t c) { return (c >= 1 && c <= 8) || (c >= 11 && c <= 31); }
}  // namespace

template <class Pred>
static int LeadingRun(const KString& s, Pred pred)
{
    int n = 0;
    while (n < s.Length() && pred(s.CharAt(n)))
        ++n;
    return n;
}

template <class Pred>
static int TrailingRun(const KString& s, Pred pred)
{
    // Counts matching units from the end; for a string that matches throughout, n reaches the full
    // length.
    int n = 0;
    while (n < s.Length() && pred(s.CharAt(s.Length() - 1 - n)))
        ++n;
    return n;
}

void KString::TrimLeft()
{
    int n = LeadingRun(*this, IsBlank);
    if (n > 0)
        ReplaceRange(0, n, nullptr, 0);
}

void KString::TrimRight()
{
    int n = TrailingRun(*this, IsBlank);
    if (n > 0)
        ReplaceRange(length_ - n, n, nullptr, 0);
}

void KString::Trim()
{
    // The right end goes first so that the move to the front in TrimLeft has fewer units to shift.
    // An all-blank string is already empty by then.
    TrimRight();
    TrimLeft();
}

void KString::TrimLeftDigits()
{
    int n = LeadingRun(*this, IsBlankOrDigit);
    if (n > 0)
        ReplaceRange(0, n, nullptr, 0);
}

void KString::TrimRightDigits()
{
    int n = TrailingRun(*this, IsBlankOrDigit);
    if (n > 0)
        ReplaceRange(length_ - n, n, nullptr, 0);
}

template <class Pred>
static bool AnyOf(const KString& s, Pred pred)
{
    for (int i = 0; i < s.Length(); ++i)
        if (pred(s.CharAt(i)))
            return true;
    return false;
}

void KString::RemoveControlChars()
{
    // Looks before reserving, so a string with nothing to remove is not copied.
    if (!AnyOf(*this, IsControl))
        return;
    Reserve(length_ + 1);
    char16_t* u = MutableUnits();
    // Compacts in place: k never runs ahead of i, so no unit is overwritten before it has been
    // read.
    int k = 0;
    for (int i = 0; i < length_; ++i)
        if (!IsControl(u[i]))
            u[k++] = u[i];
    SetLengthTerminated(k);
}

void KString::RemoveBlanks()
{
    if (!AnyOf(*this, IsBlank))
        return;
    // Needed before the write loop because the block may be shared or the text a literal; the
    // length is still the old one, so no unit is lost.
    Reserve(length_ + 1);
    char16_t* u = MutableUnits();
    int k = 0;
    for (int i = 0; i < length_; ++i)
        if (!IsBlank(u[i]))
            u[k++] = u[i];
    SetLengthTerminated(k);
}

void KString::AssignUTF16Bytes(const KByteBufferRef& bytes)
{
    // An odd last byte is ignored. The text also ends at the first zero unit, and a null data
    // pointer counts as no text.
    int n = bytes.Size() / 2;
    const uint8_t* d = bytes.Data();
    std::u16string units;
    for (int i = 0; d && i < n; ++i)
    {
        char16_t c;
        std::memcpy(&c, d + 2 * i, 2);  // the buffer need not be aligned
        if (c == 0)
            break;
        units.push_back(c);
    }
    // Built aside first: the bytes may be a view of this very string.
    if (IsLiteral() && units.empty())
    {
        // Keeps an empty result in literal form, where ReplaceRange would allocate a block just
        // for the terminator.
        Clear();
        return;
    }
    ReplaceRange(0, length_, units.data(), static_cast<int>(units.size()));
}

// ---------------------------------------------------------------- new strings

KString KString::operator+(const KString& other) const
{
    // Starts as a share of this text; Append detaches it before writing, so this string stays as
    // it was.
    KString r(*this);
    r.Append(other);
    return r;
}

KString KString::ToUpper() const
{
    KString r(*this);
    Reader rd(r);
    int i = 0;
    // Finds the first letter to change. If there is none, the copy is returned still sharing the
    // text.
    while (i < length_ && !(rd[i] >= 'a' && rd[i] <= 'z'))
        ++i;
    if (i == length_)
        return r;
    // r shares its text with this string, so Reserve gives it a private copy to write to. rd still
    // points at the old text and is not used from here on.
    r.Reserve(length_ + 1);
    char16_t* u = r.MutableUnits();
    for (; i < length_; ++i)
        if (u[i] >= 'a' && u[i] <= 'z')
            u[i] = static_cast<char16_t>(u[i] - 32);
    return r;
}

KString KString::ToLower() const
{
    KString r(*this);
    Reader rd(r);
    int i = 0;
    while (i < length_ && !(rd[i] >= 'A' && rd[i] <= 'Z'))
        ++i;
    if (i == length_)
        return r;
    r.Reserve(length_ + 1);
    char16_t* u = r.MutableUnits();
    // Everything before i was found to need no change, so the pass continues there instead of
    // starting over.
    for (; i < length_; ++i)
        if (u[i] >= 'A' && u[i] <= 'Z')
            u[i] = static_cast<char16_t>(u[i] + 32);
    return r;
}

// ---------------------------------------------------------------- byte forms

KByteBufferRef KString::ToBytes(bool terminator) const
{
    // A literal is already stored as bytes, so it is wrapped as it stands, with its own zero as
    // the terminator; the letter mapping of ToPlainBytes is not applied to it.
    if (IsLiteral())
        return KByteBufferRef::Wrap(LiteralText(), length_ + (terminator ? 1 : 0));
    return ToPlainBytes(terminator);
}

KByteBufferRef KString::ToPlainBytes(bool terminator) const
{
    KByteBufferRef r = KByteBufferRef::Allocate(length_ + (terminator ? 1 : 0));
    uint8_t* d = r.Data();
    Reader rd(*this);
    for (int i = 0; i < length_; ++i)
    {
        char16_t c = rd[i];
        // Units from 0xC0 up are mapped by ToBaseLetter before the low byte is taken, while
        // smaller ones keep their value. The result always has one byte per character.
        if (c >= 0xC0)
            c = KChar::ToBaseLetter(c);
        d[i] = static_cast<uint8_t>(c & 0xFF);
    }
    if (terminator)
        d[length_] = 0;
    return r;
}

KByteBufferRef KString::ToUTF16Bytes(bool terminator) const
{
    int units = length_ + (terminator ? 1 : 0);
    // Heap text always ends with a zero unit, so the terminator is already in the block and only
    // the size passed differs.
    if (!IsLiteral())
        return KByteBufferRef::Wrap(text_, 2 * units);
    KByteBufferRef r = KByteBufferRef::Allocate(2 * units);
    uint8_t* d = r.Data();
    const char* lit = LiteralText();
    for (int i = 0; i < units; ++i)
    {
        char16_t c = i < length_ ? Widen(lit[i]) : 0;
        // Copied bytewise, so the byte buffer needs no 16-bit alignment; the units are in the
        // machine's byte order.
        std::memcpy(d + 2 * i, &c, 2);
    }
    return r;
}

// ---------------------------------------------------------------- comparison

bool operator==(const KString& a, const KString& b) noexcept
{
    if (a.length_ != b.length_)
        return false;
    // With equal lengths, the same pointer means the same block or literal, so the text need not
    // be read.
    if (a.text_ == b.text_)
        return true;
    // Two literals can be compared as bytes and two heap texts as units; only a mixed pair needs
    // the widening Reader below.
    if (a.IsLiteral() && b.IsLiteral())
        return std::memcmp(a.text_, b.text_, static_cast<size_t>(a.length_)) == 0;
    if (!a.IsLiteral() && !b.IsLiteral())
        return std::memcmp(a.text_, b.text_, sizeof(char16_t) * static_cast<size_t>(a.length_)) == 0;
    Reader ra(a), rb(b);
    for (int i = 0; i < a.length_; ++i)
        if (ra[i] != rb[i])
            return false;
    return true;
}

std::strong_ordering operator<=>(const KString& a, const KString& b) noexcept
{
    Reader ra(a), rb(b);
    int n = std::min(a.length_, b.length_);
    for (int i = 0; i < n; ++i)
    {
        // Orders by unit value, without regard to language or case: 'Z' comes before 'a'. If one
        // text is the start of the other, the shorter comes first.
        char16_t x = ra[i], y = rb[i];
        if (x != y)
            return x < y ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.length_ <=> b.length_;
}

size_t KString::Hash() const noexcept
{
    uint64_t h = 1469598103934665603ull;
    // Reading widened units gives a literal and a heap string with the same text the same hash, as
    // operator== treats them as equal.
    Reader r(*this);
    for (int i = 0; i < length_; ++i)
    {
        h ^= r[i];
        h *= 1099511628211ull;
    }
    return static_cast<size_t>(h);
}

// ---------------------------------------------------------------- free functions

KString KConcat(const char* literal, const KString& string)
{
    KString r(literal);
    r.Append(string);
    return r;
}

void KEmptyString(KString& result) { result.Clear(); }

// ---------------------------------------------------------------- builder

void KStringBuilder::AppendChar(char16_t character)
{
    // Flushing as soon as the buffer is full keeps room for one more unit at each call. The units
    // reach the target only with a flush, so the last part needs a final one.
    buffer_[count_++] = character;
    if (count_ == BufferSize)
        Flush();
}

void KStringBuilder::Flush()
{
    if (count_ > 0 && target_)
        target_->Append(buffer_, count_);
    // Reset even without a target: the units are then dropped, and the buffer cannot overrun.
    count_ = 0;
}
