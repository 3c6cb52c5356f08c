// KScanner: matches an input text against a pattern written in the
// formatter's placeholder grammar and keeps the text of each placeholder, to
// be extracted as numbers in the order of the argument numbers:
//   KScannerRef("{0:04}-{1:02}-{2:02}", text).ExtractShort(y).ExtractByte(m).ExtractByte(d)
// A mismatch ends the scan quietly; extractions past that point leave their
// output variables unchanged.
#pragma once

#include <cstdint>

#include "core/KSharedHandle.h"
#include "core/KString.h"

class KScanner
{
public:
    enum
    {
        MaxArguments = 32
    };
    enum : uint8_t
    {
        HexFlag = 1,
        SignFlag = 2,
    };

    struct Slot
    {
        KString text;
        uint8_t flags = 0;
    };

    KScanner() = default;

    // Raises KUnterminatedFormatMessage when the
    // pattern ends inside a placeholder that the scan reaches.
    void Scan(const KString& pattern, const KString& input);

    // Extraction at the cursor. Each answers false (output unchanged) when no
    // argument is left.
    bool NextInt(int64_t& value, bool stopWithoutDigits);
    bool NextDouble(double& value);

    const Slot& GetSlot(int n) const { return slots[n]; }
    const KString& Input() const { return input; }
    int32_t Found() const { return found; }
    int32_t Used() const { return used; }
    int32_t Cursor() const { return cursor; }

private:
    Slot slots[MaxArguments];
    KString input;
    int32_t found = 0;
    int32_t used = 0;
    int32_t cursor = 0;
};

class KScannerRef
{
public:
    // Scans at once; raises KUnterminatedFormatMessage.
    KScannerRef(const KString& pattern, const KString& input);

    // Integers: radix 16 for a placeholder with 'x', else 10. The 8-, 16- and
    // 32-bit forms stop every later extraction when the text has no digits
    // (the variable then gets 0); the 64-bit form always goes on.
    KScannerRef& ExtractInt64(int64_t& value);
    KScannerRef& ExtractInt(int32_t& value);
    KScannerRef& ExtractInt(uint32_t& value);
    KScannerRef& ExtractShort(int16_t& value);
    KScannerRef& ExtractShort(uint16_t& value);
    KScannerRef& ExtractByte(int8_t& value);
    KScannerRef& ExtractByte(uint8_t& value);
    KScannerRef& ExtractDouble(double& value);
    KScannerRef& ExtractFloat(float& value);

    void Release() noexcept { handle_.Reset(); }

    bool IsNull() const { return handle_.IsNull(); }
    int32_t RefCount() const { return handle_.RefCount(); }
    const KScanner* Get() const { return handle_.Get(); }

private:
    template <class T>
    KScannerRef& ExtractNarrow(T& value);

    // Copies share one scanner, and with it the extraction cursor.
    KSharedHandle<KScanner> handle_;
};
