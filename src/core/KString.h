// KString: the framework's one text type. Three words {text, length, flags};
// either an unowned zero-terminated 8-bit literal of the program, or 16-bit
// units inside a reference-counted heap block shared by copies (copy on write).
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "core/KMemory.h"

class KStringList;

class KString
{
public:
    enum : uint8_t
    {
        LiteralFlag = 1
    };  // flags bit 0: text is an unowned 8-bit literal

    // ------------------------------------------------------------ construction
    KString() noexcept : text_(const_cast<char*>("")), length_(0), flags_(LiteralFlag) {}
    // References a literal of the program, no copy. The text must outlive every
    // copy of the string (use FromAscii / FromUTF8 for anything else). Null gives "".
    KString(const char* literal) noexcept  // NOLINT: implicit on purpose
        : text_(const_cast<char*>(literal ? literal : "")),
          length_(literal ? static_cast<int32_t>(std::strlen(literal)) : 0),
          flags_(LiteralFlag)
    {
    }
    // The copying 8-bit constructor: KString(buffer, KString::CopyText) is
    // FromAscii, but null gives "".
    enum CopyTextTag
    {
        CopyText
    };
    KString(const char* text, CopyTextTag);
    KString(const KString& other) noexcept;  // shares the block (count + 1) or the literal
    KString(KString&& other) noexcept;       // steals; other becomes ""
    ~KString() { Release(); }

    KString& operator=(const KString& other) noexcept;
    KString& operator=(KString&& other) noexcept;

    static KString FromLiteral(const char* literal) noexcept;  // literal, no null test
    static KString FromAscii(const char* text);                // copy, bytes sign-extended
    static KString FromAscii(const char* text, int length);
    static KString FromWide(const char16_t* text);                   // zero-terminated units, copied
    static KString FromWide(const wchar_t* text);                    // 32-bit wchar_t, made UTF-16
    static KString FromUTF16(const char16_t* text, int count = -1);  // count -1: up to zero unit
    static KString FromChar(char16_t character);
    // C printf into an 8191-character buffer (cut there), then FromAscii.
    // Uses the C locale of the process: never use it for numbers.
    static KString Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
    // UTF-8 bytes (length -1: zero-terminated). Broken, overlong or surrogate
    // sequences become U+FFFD. For paths and other OS texts.
    static KString FromUTF8(const char* bytes, int length = -1);
    static KString FromUTF8(const std::string& bytes) { return FromUTF8(bytes.data(), static_cast<int>(bytes.size())); }

    void CopyTo(KString& target) const { target = *this; }
    void AssignLiteral(const char* literal) noexcept;  // releases, then points at the literal
    void Clear() noexcept;                             // releases, becomes ""
    void Release() noexcept;                           // the same as Clear

    // ------------------------------------------------------------ access
    int Length() const { return length_; }
    bool IsEmpty() const { return length_ == 0; }
    bool IsLiteral() const { return (flags_ & LiteralFlag) != 0; }
    // Character i; literal bytes sign-extended (0xE9 reads 0xFFE9). 0 outside 0..length-1.
    char16_t CharAt(int index) const
    {
        if (index < 0 || index >= length_)
            return 0;
        return IsLiteral() ? static_cast<char16_t>(
                                 static_cast<int16_t>(static_cast<int8_t>(static_cast<const char*>(text_)[index])))
                           : static_cast<const char16_t*>(text_)[index];
    }
    char16_t operator[](int index) const { return CharAt(index); }
    const char* LiteralText() const
    {
        return IsLiteral() ? static_cast<const char*>(text_) : nullptr;
    }  // null for heap
    const char16_t* Units() const
    {
        return IsLiteral() ? nullptr : static_cast<const char16_t*>(text_);
    }                                              // null for literal
    const void* RawText() const { return text_; }  // the text word itself
    int32_t BlockCapacity() const;                 // heap block size in bytes (header included); 0 for a literal
    int32_t ShareCount() const;                    // heap block reference count; 0 for a literal

    std::u16string ToU16String() const;
    std::string ToUTF8() const;  // lone surrogates become U+FFFD

    // ------------------------------------------------------------ queries
    int IndexOf(char16_t character, int start = 0) const;               // -1 when none
    int LastIndexOf(char16_t character, int start = 0x7FFFFFFF) const;  // start clipped to length-1
    int FindNoCase(const KString& needle, int start = 0) const;         // 'A'-'Z' folded only; -1 for empty needle
    int32_t HashNoCase() const;
    bool IsDigits() const;                                 // true for ""
    KString Mid(int index, int count = 0x7FFFFFFF) const;  // whole string shares

    // ------------------------------------------------------------ changes
    // Makes the text private and able to hold units - 1 characters (units
    // counts the terminator). Never shrinks an owned block.
    void Reserve(int units);
    void Append(const char* text);  // bytes sign-extended
    void Append(const KString& other);
    void Append(const char16_t* units, int count);
    void AppendChar(char16_t character);
    void AppendRepeated(char16_t character, int count);
    void AppendNewLine();                                                // one line feed (10)
    void InsertChar(int index, char16_t character);                      // index clipped to 0..length
    void Insert(int index, const KString& other);                        // index clipped to 0..length
    void Delete(int index, int count);                                   // nothing for index < 0 or count <= 0
    int ReplaceChar(char16_t character, const KString& replacement);     // returns replacements
    int ReplaceNoCase(const KString& find, const KString& replacement);  // returns replacements
    void BlanksToSpaces();                                               // every character <= ' ' becomes ' '
    void TrimLeft();                                                     // characters <= ' '
    void TrimRight();
    void Trim();
    void TrimLeftDigits();  // characters <= ' ' or '0'-'9'
    void TrimRightDigits();
    void RemoveControlChars();                           // 1-8 and 11-31
    void RemoveBlanks();                                 // every character <= ' '
    void AssignUTF16Bytes(const KByteBufferRef& bytes);  // size/2 units, stops at a zero unit

    KString& operator+=(const KString& other)
    {
        Append(other);
        return *this;
    }
    KString& operator+=(const char* text)
    {
        Append(text);
        return *this;
    }
    KString& operator+=(char16_t character)
    {
        AppendChar(character);
        return *this;
    }

    // ------------------------------------------------------------ new strings
    KString operator+(const KString& other) const;
    KString ToUpper() const;  // 'a'-'z' only
    KString ToLower() const;  // 'A'-'Z' only

    // ------------------------------------------------------------ byte forms
    // The views (literal bytes, heap units) stay valid only while this string
    // lives unchanged.
    KByteBufferRef ToBytes(bool terminator) const;       // literal: its own bytes, not owned
    KByteBufferRef ToPlainBytes(bool terminator) const;  // one byte per char, base letters first
    KByteBufferRef ToUTF16Bytes(bool terminator) const;  // heap: its own units, not owned
    // UTF-8 through the codec layer (defined with the text encodings).
    KByteBufferRef ToUTF8Bytes(bool terminator) const;

    // ------------------------------------------------------------ string lists (defined with KStringList)
    void Split(char16_t separator, KStringList& list) const;
    void SplitByText(const KString& separator, KStringList& list) const;
    int32_t WordOverlap(const KString& other) const;

    // ------------------------------------------------------------ comparison (exact, by 16-bit units)
    friend bool operator==(const KString& a, const KString& b) noexcept;
    friend std::strong_ordering operator<=>(const KString& a, const KString& b) noexcept;
    size_t Hash() const noexcept;  // exact (case-sensitive) hash for std::hash

private:
    struct Block;
    static Block* BlockOf(void* text) { return reinterpret_cast<Block*>(static_cast<char*>(text) - 8); }
    Block* HeapBlock() const { return BlockOf(text_); }
    static char16_t* NewBlock(int units, int32_t& capacity);  // count 1, by the capacity rule
    char16_t* MutableUnits() { return static_cast<char16_t*>(text_); }
    void SetLengthTerminated(int length);
    void ReplaceRange(int index, int removeCount, const char16_t* units, int count);

    void* text_;      // literal bytes or the first unit of a heap block
    int32_t length_;  // characters, terminator not counted
    uint8_t flags_;   // LiteralFlag
};

// Bytes a heap block needs for n characters: 2 (n + 1) + 8 rounded up to a power of two.
int32_t KStringCapacityFor(int characters);

// The literal followed by the string.
KString KConcat(const char* literal, const KString& string);
inline KString operator+(const char* literal, const KString& string) { return KConcat(literal, string); }
// Stores the empty literal into result.
void KEmptyString(KString& result);

// Three shared strings (the translation dictionary's entries).
struct KStringTriple
{
    KStringTriple() = default;
    KStringTriple(const KString& a, const KString& b, const KString& c) : first(a), second(b), third(c) {}
    KString first;
    KString second;
    KString third;
};

// Collects characters in a fixed buffer and appends them to a target string in
// pieces of up to 255. The destructor flushes what is left.
class KStringBuilder
{
public:
    enum
    {
        BufferSize = 255
    };
    explicit KStringBuilder(KString* target) : target_(target) {}
    ~KStringBuilder() { Flush(); }
    KStringBuilder(const KStringBuilder&) = delete;
    KStringBuilder& operator=(const KStringBuilder&) = delete;

    void AppendChar(char16_t character);
    void Flush();
    int Count() const { return count_; }  // characters held, not yet appended
    KString* Target() const { return target_; }

private:
    KString* target_;
    int count_ = 0;
    char16_t buffer_[BufferSize + 1] = {};
};

template <>
struct std::hash<KString>
{
    size_t operator()(const KString& s) const noexcept { return s.Hash(); }
};
