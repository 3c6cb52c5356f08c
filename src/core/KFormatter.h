// KFormatter: a format text with numbered placeholders ("{0}", "{1x;02}",
// "{+0.2}") compiled once into literal text plus argument slots; arguments are
// then fed in order, each as text, integer, unsigned integer or double.
// KFormatterRef is the shared handle through which it is used:
//   KFormatterRef("{0;.1} dB").ArgDouble(gain).GetText()
#pragma once

#include <cstdint>

#include "core/KSharedHandle.h"
#include "core/KString.h"

// The message raised for a format or pattern that ends inside a placeholder.
extern const char* const KUnterminatedFormatMessage;

class KFormatter
{
public:
    enum
    {
        MaxArguments = 32
    };
    enum : uint8_t
    {
        HexFlag = 1,   // 'x': upper-case hexadecimal integers
        SignFlag = 2,  // '+': explicit plus sign
    };

    struct Slot
    {
        int32_t position = -1;  // where the argument's text goes; -1 = no placeholder
        uint8_t flags = 0;
        uint8_t width = 0;      // minimum digits of an integer
        uint8_t pad = ' ';      // fills an integer up to the width
        uint8_t precision = 4;  // decimals of a double
        uint8_t order = 0;      // earlier placeholders standing at the same position
    };

    // What one placeholder says; shared by the formatter and the scanner.
    struct Placeholder
    {
        int number = 0;
        uint8_t flags = 0;
        uint8_t width = 0;
        uint8_t pad = ' ';
        uint8_t precision = 4;
    };

    KFormatter() = default;

    // Reads the placeholder whose '{' is at format[open] and leaves `index` just
    // past its closing '}'. Raises KException KUnterminatedFormatMessage (code 0)
    // when the text ends inside it, and the same for an argument number outside
    // 0..31 (the slots are fixed).
    static Placeholder ReadPlaceholder(const KString& format, int open, int& index);

    // Collects the literal text into the result and sets up the slots.
    void Compile(const KString& format);

    // Feeds the current argument; a 33rd argument is ignored.
    void FeedText(const KString& text);
    void FeedInt(int64_t value);
    void FeedUnsigned(uint64_t value);
    void FeedDouble(double value);

    const KString& Result() const { return result; }
    const Slot& GetSlot(int n) const { return slots[n]; }
    int32_t Used() const { return used; }
    int32_t Current() const { return current; }

private:
    // The current slot, or null when all 32 have been fed.
    const Slot* CurrentSlot() const { return current < MaxArguments ? &slots[current] : nullptr; }
    static KString SignPrefixed(bool plus, const KString& text);

    Slot slots[MaxArguments];
    KString result;
    int32_t used = 0;
    int32_t current = 0;
};

class KFormatterRef
{
public:
    // Compiles the format; raises KUnterminatedFormatMessage.
    explicit KFormatterRef(const KString& format);
    explicit KFormatterRef(const char* format) : KFormatterRef(KString(format)) {}

    // Each feed fills the next argument and returns the handle, so a whole
    // message is one expression. A released handle ignores feeds.
    KFormatterRef& Arg(const KString& text);
    KFormatterRef& Arg(const char* literal);  // null counts as empty
    KFormatterRef& ArgInt(int64_t value);
    KFormatterRef& ArgUnsigned(uint64_t value);
    KFormatterRef& ArgDouble(double value);

    // A shared copy of the result ("" for a released handle).
    KString GetText() const;
    // Drops this handle's reference; the last one frees the formatter.
    void Release() noexcept { handle_.Reset(); }

    bool IsNull() const { return handle_.IsNull(); }
    int32_t RefCount() const { return handle_.RefCount(); }
    const KFormatter* Get() const { return handle_.Get(); }

private:
    // Copies share one formatter, so arguments fed through any of them fill the same slots.
    KSharedHandle<KFormatter> handle_;
};
