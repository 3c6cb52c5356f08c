#include "core/KException.h"

#include <atomic>

#include "core/KFormatter.h"

// ---------------------------------------------------------------- the exception

KException::KException(const KString& context_, const KString& message_, int32_t code_)
    : context(context_), message(message_), code(code_)
{
}

KException::KException(const KString& message_, int32_t code_) : message(message_), code(code_)
{
}

KException::~KException() = default;

KString KException::CategoryName(int32_t code)
{
    switch (code)
    {
    case General: return "general";
    case NotImplemented: return "not implemented";
    case BadArgument: return "bad argument";
    case StreamData: return "stream data";
    case StreamOpen: return "stream open";
    case StreamState: return "stream state";
    case Network: return "network";
    case HTTP: return "HTTP";
    case GDI: return "GDI";
    default: return "unknown";
    }
}

void KRaise(const KString& message, int32_t code)
{
    throw KException(KString(), KTranslate(message), code);
}

void KRaiseUntranslated(const KString& message, int32_t code)
{
    throw KException(KString(), message, code);
}

void KRaiseNotImplemented(const KString& service)
{
    KString text = KFormatterRef(KTranslate("Service \"{0}\" is not implemented.")).Arg(KTranslate(service)).GetText();
    throw KException(KString(), text, KException::NotImplemented);
}

// ---------------------------------------------------------------- translation

namespace
{
KTranslationDictionary* gDictionary = nullptr;
std::atomic<KSystemExceptionSink> gSink{nullptr};
}  // namespace

KTranslationDictionary::~KTranslationDictionary() = default;

KString KTranslate(const KString& text, const KString& context)
{
    KString result;
    if (gDictionary && gDictionary->Translate(text, context, result))
        return result;
    return text;
}

void KInstallTranslationDictionary(KTranslationDictionary* dictionary)
{
    if (gDictionary == dictionary)
        return;
    delete gDictionary;
    gDictionary = dictionary;
}

void KDeleteTranslationDictionary()
{
    KInstallTranslationDictionary(nullptr);
}

// ---------------------------------------------------------------- the guard

void KReportSystemException(KString text) noexcept
{
    if (KSystemExceptionSink sink = gSink.load(std::memory_order_acquire))
    {
        try
        {
            sink(text);
        }
        catch (...)
        {
        }
    }
}

KSystemExceptionSink KSetSystemExceptionSink(KSystemExceptionSink sink) noexcept
{
    return gSink.exchange(sink, std::memory_order_acq_rel);
}

void KReportGuardFailure(const char* label) noexcept
{
    try
    {
        KString text = KFormatterRef(KTranslate("SYSTEM EXCEPTION! {0}")).Arg(label).GetText();
        KReportSystemException(text);
    }
    catch (...)
    {
        // Formatting itself failed (out of memory): report the fixed prefix.
        KReportSystemException(KString("SYSTEM EXCEPTION! "));
    }
}
