// KException: the one exception class of the framework (fixed English message
// + error code), the message translation hook, and the guard that every entry
// point from a host, the OS or a thread runs its body in.
#pragma once

#include <cstdint>
#include <source_location>

#include "core/KString.h"

class KException
{
public:
    // Error codes: the high byte names the family, the low byte the kind.
    enum Code : int32_t
    {
        General = 0,
        NotImplemented = 1,
        BadArgument = 2,
        StreamData = 256,
        StreamOpen = 257,
        StreamState = 258,
        Network = 512,
        HTTP = 513,
        GDI = 768,
    };

    KException(const KString& context, const KString& message, int32_t code);
    // Empty context.
    explicit KException(const KString& message, int32_t code = General);
    KException(const KException&) = default;
    KException& operator=(const KException&) = default;
    virtual ~KException();

    const KString& GetContext() const { return context; }
    const KString& GetMessage() const { return message; }
    int32_t GetCode() const { return code; }
    int32_t GetFamily() const { return code >> 8; }  // 0 general, 1 stream, 2 network, 3 GDI

    // Name of a code's category: "general", "not implemented", "bad argument",
    // "stream data", "stream open", "stream state", "network", "HTTP", "GDI";
    // "unknown" for any other code.
    static KString CategoryName(int32_t code);

    KString context;  // every raise site of this system leaves it empty
    KString message;  // complete, already formatted
    int32_t code;
};

// Raise helpers. KRaise passes the message through KTranslate first; the
// message must already be formatted (or have no placeholders).
[[noreturn]] void KRaise(const KString& message, int32_t code = KException::General);
[[noreturn]] void KRaiseUntranslated(const KString& message, int32_t code = KException::General);
// "Service "{0}" is not implemented." (code 1); template and description translated.
[[noreturn]] void KRaiseNotImplemented(const KString& service);

// ---------------------------------------------------------------- translation

class KTranslationDictionary;  // core/KTranslationDictionary.h

// [any thread] The translation of text, or text itself when no dictionary is installed / it has none.
KString KTranslate(const KString& text, const KString& context = KString());
// [host set-up] Installs a dictionary (owned; the previous one is deleted). Null removes it.
void KInstallTranslationDictionary(KTranslationDictionary* dictionary);
// [host set-up] Deletes the installed dictionary if any (module shut-down).
void KDeleteTranslationDictionary();

// ---------------------------------------------------------------- the guard

// [any thread] The guard's report hook: takes the text by value, never raises, shows nothing.
void KReportSystemException(KString text) noexcept;
// [any thread] Where reported texts go (default: nowhere). For tests and debug logs; the
// sink must not throw. Returns the previous sink.
using KSystemExceptionSink = void (*)(const KString& text);
KSystemExceptionSink KSetSystemExceptionSink(KSystemExceptionSink sink) noexcept;
// What a guard reports its failure under: a fixed text (the product's own message names the
// operation, "VST Plugin main", say), or the function the guard sits in as the compiler names it
// (KHere), reported as its qualified name ("KAudioPlugin::InitProcessing").
class KGuardLabel
{
public:
    KGuardLabel(const char* text) noexcept : text_(text) {}  // NOLINT: a fixed text reads as a label
    // The compiler's name of the calling function.
    static KGuardLabel Here(std::source_location where = std::source_location::current()) noexcept
    {
        return KGuardLabel(where.function_name(), true);
    }
    // The text reported: the fixed text, or the qualified function name without its return type
    // and parameters.
    KString Text() const;

private:
    KGuardLabel(const char* text, bool signature) noexcept : text_(text), signature_(signature) {}
    const char* text_;
    bool signature_ = false;
};

// The label of the function it is written in: KGuarded(KHere(), ...).
inline KGuardLabel KHere(std::source_location where = std::source_location::current()) noexcept
{
    return KGuardLabel::Here(where);
}

// [any thread] Formats "SYSTEM EXCEPTION! {0}" with the label and reports it. Never raises.
void KReportGuardFailure(const KGuardLabel& label) noexcept;

// Runs body(); a KException is dropped silently, any other exception is
// reported with the label; either way `neutral` is returned. Nothing escapes.
template <class R, class F>
R KGuarded(const KGuardLabel& label, R neutral, F&& body) noexcept
{
    try
    {
        return body();
    }
    catch (const KException&)
    {
    }
    catch (...)
    {
        KReportGuardFailure(label);
    }
    return neutral;
}

// The same for bodies without a result.
template <class F>
void KGuarded(const KGuardLabel& label, F&& body) noexcept
{
    try
    {
        body();
    }
    catch (const KException&)
    {
    }
    catch (...)
    {
        KReportGuardFailure(label);
    }
}

// Statement form for bodies with early returns:
//   K_GUARD_BEGIN ... K_GUARD_END(KHere()) return neutral;
#define K_GUARD_BEGIN                                                                                                  \
    try                                                                                                                \
    {
#define K_GUARD_END(label)                                                                                             \
    }                                                                                                                  \
    catch (const KException&) {}                                                                                       \
    catch (...) { KReportGuardFailure(label); }
