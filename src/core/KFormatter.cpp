/*
 * Builds a message in two phases. Compile takes the placeholders out of the format, leaving the
 * literal characters in result and, per argument number, the offset where its text belongs. A feed
 * then converts one value, inserts it at its slot's offset and moves the offsets of slots still to
 * be fed. The typed feeds all end in FeedText, which alone edits result after compiling and
 * advances current. Compile must run before the first feed, which the KFormatterRef constructor
 * ensures.
 */
#include "core/KFormatter.h"

#include <algorithm>

#include "core/KException.h"
#include "core/KStringUtils.h"

// Shown to users as it stands (translated like every message).
const char* const KUnterminatedFormatMessage = "Formatting string ends in an argument specification.";

namespace
{

// The decimal number (optional '-', digits) in at most maxChars characters of
// text from start; used gets the characters taken, the '-' included. Reads the
// way KStringUtils::TextToInt64 reads a radix-10 text, without cutting a copy.
int64_t ReadDecimal(const KString& text, int start, int maxChars, int& used)
{
    const int end = std::min(text.Length(), start + maxChars);
    int i = start;
    bool negative = false;
    if (i < end && text.CharAt(i) == '-')
    {
        negative = true;
        ++i;
    }
    int64_t value = 0;
    while (i < end)
    {
        const char16_t c = text.CharAt(i);
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        ++i;
    }
    used = i - start;
    return negative ? -value : value;
}

}  // namespace

// The argument number comes first, then single-character commands in any order until '}'. In
// "{1x;02}" the number is 1, 'x' sets HexFlag, ';' is passed over, and '0' becomes the pad and
// reads 2 as the width. A missing number reads as 0, so "{}" means argument 0.
KFormatter::Placeholder KFormatter::ReadPlaceholder(const KString& format, int open, int& index)
{
    Placeholder ph;
    const int length = format.Length();
    int j = open + 1;

    int used = 0;
    const int64_t number = ReadDecimal(format, j, 3, used);
    j += used;
    // Only 32 slots exist: a number outside them would address memory that is
    // not there, so it is refused like a broken placeholder.
    if (number < 0 || number >= MaxArguments)
        KRaise(KString(KUnterminatedFormatMessage), KException::General);
    ph.number = static_cast<int>(number);

    for (;;)
    {
        if (j >= length)
            KRaise(KString(KUnterminatedFormatMessage), KException::General);
        const uint8_t command = static_cast<uint8_t>(format.CharAt(j) & 0xFF);
        ++j;
        if (command == '}')
            break;
        switch (command)
        {
        case ' ':
        case '0':
            ph.pad = command;
            ph.width = static_cast<uint8_t>(ReadDecimal(format, j, 2, used));
            j += used;
            break;
        case '.':
            ph.precision = static_cast<uint8_t>(ReadDecimal(format, j, 2, used));
            j += used;
            break;
        case '+': ph.flags |= SignFlag; break;
        case 'x': ph.flags |= HexFlag; break;
        default: break;  // ';', ':' and other letters only separate
        }
    }
    index = j;
    return ph;
}

void KFormatter::Compile(const KString& format)
{
    for (Slot& s : slots)
        s = Slot();
    result.Clear();
    used = 0;
    current = 0;

    KStringBuilder builder(&result);
    int32_t collected = 0;
    const int length = format.Length();
    int j = 0;
    while (j < length)
    {
        const char16_t c = format.CharAt(j);
        if (c == '{' && j + 1 < length && format.CharAt(j + 1) == '{')
        {
            builder.AppendChar('{');
            ++collected;
            j += 2;
        }
        else if (c == '{')
        {
            // j goes in by value as the opening position and by reference as the new index, so the
            // loop resumes just past '}'.
            const Placeholder ph = ReadPlaceholder(format, j, j);
            // One past the highest number seen, not a count of placeholders: "{4}" alone makes it
            // 5.
            used = std::max(used, ph.number + 1);
            uint8_t order = 0;
            // Placeholders with no literal between them share a position, and order tells them
            // apart. In "{1}{0}" slot 1 gets order 0 and slot 0 gets order 1, so feeding argument
            // 0 does not push slot 1 behind it.
            for (int i = 0; i < MaxArguments; ++i)
                if (i != ph.number && slots[i].position == collected)
                    ++order;
            // A number used twice: the later placeholder replaces the earlier one.
            Slot& slot = slots[ph.number];
            slot.position = collected;
            slot.flags = ph.flags;
            slot.width = ph.width;
            slot.pad = ph.pad;
            slot.precision = ph.precision;
            slot.order = order;
        }
        else if (c == '}')
        {
            // '}' quotes the next character; a final '}' is dropped.
            if (j + 1 < length)
            {
                builder.AppendChar(format.CharAt(j + 1));
                ++collected;
            }
            j += 2;
        }
        else
        {
            builder.AppendChar(c);
            ++collected;
            ++j;
        }
    }
    builder.Flush();
}

void KFormatter::FeedText(const KString& text)
{
    if (current >= MaxArguments)
        return;
    const Slot& slot = slots[current];
    int32_t inserted = 0;
    // An argument without a placeholder inserts nothing, yet current still advances, so later
    // arguments keep their own numbers.
    if (slot.position >= 0)
    {
        result.Insert(slot.position, text);
        inserted = text.Length();
    }
    if (inserted > 0)
    {
        // Slots before current are already fed and need no shift. "{0}-{1}" compiles to "-" with
        // positions 0 and 1; feeding "ab" gives "ab-" and moves slot 1 to 3, so "c" then yields
        // "ab-c".
        for (int i = current + 1; i < used; ++i)
        {
            Slot& later = slots[i];
            if (later.position > slot.position || (later.position == slot.position && later.order > slot.order))
                later.position += inserted;
        }
    }
    ++current;
}

KString KFormatter::SignPrefixed(bool plus, const KString& text) { return plus ? KConcat("+", text) : text; }

void KFormatter::FeedInt(int64_t value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return;
    // The conversion has room for 63 characters, the minus sign included.
    const int digits = std::min<int>(slot->width, value < 0 ? 62 : 63);
    const int radix = (slot->flags & HexFlag) ? 16 : 10;
    const KString text = KStringUtils::IntToText(value, radix, digits, slot->pad);
    // The plus is joined on after padding, so it comes on top of the width; zero gets none.
    FeedText(SignPrefixed((slot->flags & SignFlag) && value > 0, text));
}

// Covers the full 64-bit range; a value above the int64_t maximum would turn negative in FeedInt.
void KFormatter::FeedUnsigned(uint64_t value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return;
    const int digits = std::min<int>(slot->width, 63);
    const int radix = (slot->flags & HexFlag) ? 16 : 10;
    const KString text = KStringUtils::UIntToText(value, radix, digits, slot->pad);
    FeedText(SignPrefixed((slot->flags & SignFlag) && value != 0, text));
}

void KFormatter::FeedDouble(double value)
{
    const Slot* slot = CurrentSlot();
    if (!slot)
        return;
    const KString text = KDoubleToString(value, std::min<int>(slot->precision, 99));
    // Zero, NaN and positive values up to 1e-20 get no plus. Width, pad and HexFlag have no effect
    // on doubles.
    FeedText(SignPrefixed((slot->flags & SignFlag) && value > 1e-20, text));
}

// ---------------------------------------------------------------- KFormatterRef

KFormatterRef::KFormatterRef(const KString& format) : handle_(KSharedHandle<KFormatter>::Make())
{
    handle_.Get()->Compile(format);
}

KFormatterRef& KFormatterRef::Arg(const KString& text)
{
    if (KFormatter* formatter = handle_.Get())
        formatter->FeedText(text);
    return *this;
}

KFormatterRef& KFormatterRef::Arg(const char* literal) { return Arg(KString(literal)); }

KFormatterRef& KFormatterRef::ArgInt(int64_t value)
{
    if (KFormatter* formatter = handle_.Get())
        formatter->FeedInt(value);
    return *this;
}

KFormatterRef& KFormatterRef::ArgUnsigned(uint64_t value)
{
    if (KFormatter* formatter = handle_.Get())
        formatter->FeedUnsigned(value);
    return *this;
}

KFormatterRef& KFormatterRef::ArgDouble(double value)
{
    if (KFormatter* formatter = handle_.Get())
        formatter->FeedDouble(value);
    return *this;
}

// May be called before every argument is fed: a placeholder still waiting simply contributes no
// text.
KString KFormatterRef::GetText() const { return handle_.IsNull() ? KString() : handle_.Get()->Result(); }
